// What the end-to-end test's client needs to drive Q73_Fit.exe from another process: checks
// that count, waits for an effect, the window's controls and boxes, its log, the open dialog,
// files as the window wrote them, and screenshots taken by the script that runs the test.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace q73::ui {

// The main window's caption.
inline constexpr wchar_t kCaption[] = L"Q73验配参数烧录软件-www.example.com";

// The main window's controls and menu commands, as app/resource.h numbers them.
inline constexpr int kBurn = 1000;
inline constexpr int kPath = 1002;
inline constexpr int kBrowse = 1003;
inline constexpr int kSerial = 1020;
inline constexpr int kImport = 32778;
inline constexpr int kReview = 32780;
inline constexpr int kProductionReport = 32781;
inline constexpr int kExit = 57665;

// Names the run whose checks follow (the script runs this client once for each of its runs
// of the window), so that a failure says in which.
void BeginRun(const std::wstring& name);
// Counts a check and prints it. A failed check prints one line: "FAIL  [run] what -- saw:
// detail -- screenshot: build/screenshots/failed-run-N.png", the window photographed then.
void Check(bool ok, const std::wstring& what, const std::wstring& detail = L"");
// The same, with what it saw told only after ok is known: a check that waits for a state
// describes what it saw at the end of the wait, not before it.
void Check(bool ok, const std::wstring& what, const std::function<std::wstring()>& saw);
// Prints the counts; the exit code: 0 when nothing failed.
int Summary();

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

// How long a check waits for the state it checks: generous, as a machine busy with other
// work may take seconds for what takes a moment at rest. Only a failing check waits so long.
inline constexpr int kWait = 30000;

// Polls condition every 50 ms; whether it became true within milliseconds.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds);
// Whether condition became true within limit and then stayed true for hold milliseconds: a
// state that has settled, not one passed through on the way (烧录 enabled and staying so).
bool WaitSteady(const std::function<bool()>& condition, int hold, int limit);
// Whether condition stays true for the next milliseconds: what a check that something does
// not happen (no tool starts, nothing is logged) gives it time to show.
bool HoldsFor(const std::function<bool()>& condition, int milliseconds);

std::wstring Text(HWND window);
std::wstring ClassOf(HWND window);
// The child windows in the order the system keeps them (creation order, unless moved).
std::vector<HWND> Children(HWND parent);
bool HasChildText(HWND parent, const std::wstring& text);
// The texts of a box's statics, one after the other.
std::wstring BoxText(HWND box);

// A visible dialog-class window owned by owner, with the given caption if one is given.
HWND FindOwnedDialog(HWND owner, const std::wstring& caption);
HWND WaitForDialog(HWND owner, const std::wstring& caption, int milliseconds = kWait);
// Closes a box with IDOK (or another button) and waits until it is gone.
bool CloseDialog(HWND dialog, int button = IDOK);
// A click on a button of the main window.
void Click(HWND main, int id);
// A menu command of the main window.
void Command(HWND main, int id);
// Whether the window's thread answers within 100 ms.
bool Answers(HWND window);
// How long the window's thread took to answer a message sent now, in milliseconds: a
// SendMessageTimeout round trip through the window's queue; -1 when it did not answer within
// 10 s.
double RoundTrip(HWND window);
// The window's answers, asked every 50 ms while something goes on: how many were asked, how
// many took too long beyond what the machine itself took to answer at that moment (and when,
// counted from the start given), the slowest. A machine busy with other work delays a thread
// of this client as much as the window's; work on the window's thread only the window.
struct Answering {
  // The window's own part of an answer: at most 100 ms; at a moment it shows something new
  // (a line comes into its log during the answer), at most 500 ms.
  static constexpr double kQuietLimit = 100;
  static constexpr double kShowingLimit = 500;
  int asked = 0;
  int slow = 0;
  int machineSlow = 0;  // Over 100 ms, but no slower than the machine was then.
  int showingSlow = 0;  // Over 100 ms while a new log line was shown, within 500 ms.
  double slowest = 0;
  std::wstring when;
  // Asks once, while the work that is measured goes on; started is when the measure began
  // (GetTickCount). An answer that came only after the work had ended (underway says no once
  // it is back) is not counted: what the window does with the work's result, a box, say, is
  // its answer to the work, not a freeze during it.
  void Ask(HWND window, DWORD started, const std::function<bool()>& underway);
  // "N times asked, the slowest X ms; slower than 100 ms at: …"
  std::wstring Told() const;
};
// The main window idle again after a command: 烧录 enabled and staying so for half a second.
// A burn logs all its lines and shows its outcome before 烧录 is enabled again.
bool WaitIdle(HWND main, int milliseconds = 60000);
// Where the keyboard focus of the window's thread is.
HWND FocusOf(HWND main);

int LogCount(HWND main);
std::wstring LogLine(HWND main, int index);
std::wstring LastLogLine(HWND main);
// The lines logged since the log held before lines. A burn clears a log of more than ten
// lines before its own, and logs fewer than ten: a shorter log is a cleared one.
std::vector<std::wstring> LinesSince(HWND main, int before);
// Whether a burn of hex, started when the log held before lines, ends with 完成烧录: in time
// (and the device, when it names one).
bool BurnSucceeds(HWND main, int before, const std::wstring& hex);

// Chooses path in the open dialog that the command just showed.
bool ChooseInFileDialog(HWND main, const std::wstring& path);

std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
// burns-<computer>.csv in folder; empty when there is none.
std::wstring FindRecord(const std::wstring& folder);
// The record's lines after its header, without their line ends.
std::vector<std::string> RecordLines(const std::wstring& recordPath);
// A field of a record line, by its column (0 first); fields may be quoted.
std::string RecordField(const std::string& line, size_t column);
// A field of a record line by its column's name in the record's header.
std::string RecordField(const std::wstring& recordPath, const std::string& line,
                        const std::string& column);
// The names of the record's columns, from its header.
std::vector<std::string> RecordHeader(const std::wstring& recordPath);

int CountProcesses(const wchar_t* name);

// The main window's controls as its template and progress area make them: the six of the
// template, the progress bar, the seconds, the outcome, today's counts, the parameter file;
// then, when the serial-number row shows, its label and the parts beside the field. The
// field itself (id 1020) is left out: the row puts it after 浏览... in the tab order.
std::vector<HWND> WindowControls(HWND main);
enum WindowControl { kProgressBar = 6, kElapsed, kOutcome, kCounts, kSource };
// One of WindowControls(main); nullptr when the window has fewer controls than that.
HWND ControlAt(HWND main, WindowControl which);

// Dialog units of the main window's template to pixels, as the program maps them.
RECT DialogUnitsToPixels(HMODULE resources, RECT units);
// The window rectangle of a window made from the template as it is.
RECT TemplateFrame(HMODULE resources);
// A control's place in its parent's client area.
RECT PlaceOf(HWND control);

// Key presses into whatever has the keyboard focus, through the system's input queue as a
// keyboard's arrive: each character as a Unicode key, GS as a scanner types it (Ctrl+]).
void Type(const std::wstring& text);
void PressEnter();
// The keyboard focus on a control of the main window, as a click or Tab would put it, with
// the window in front so that key presses reach it.
bool FocusOn(HWND main, HWND control);
// The window in front, so that key presses reach it.
void InFront(HWND main);
// Whether the field's whole text is selected, so that a scan replaces it.
bool AllSelected(HWND field);
// Keys as a scanner sends them, to wherever the focus is: the text, then Enter.
void Scan(const std::wstring& text);

// Asks the script that runs this test for a screenshot, and waits until it is taken.
void Screenshot(const std::wstring& station, const std::wstring& name);

}  // namespace q73::ui
