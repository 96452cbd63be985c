#include "tests/ui/ui_support.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace q73::ui {

namespace {

int passed = 0;
int failed = 0;
std::wstring runName = L"run";

// The folder this program lies in: the station, where the script that runs the test looks
// for screenshot requests.
std::wstring OwnFolder() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  return folder.substr(0, folder.rfind(L'\\'));
}

// Asks for a screenshot and waits until it is taken; whether it was.
bool Photograph(const std::wstring& name) {
  const std::wstring request = OwnFolder() + L"\\shoot-" + name;
  CloseHandle(CreateFileW(request.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  return WaitUntil([&] { return !FileExists(request); }, 20000);
}

}  // namespace

void BeginRun(const std::wstring& name) {
  runName = name;
  std::printf("== %s\n", Utf8(name).c_str());
  std::fflush(stdout);
}

void Check(bool ok, const std::wstring& what, const std::wstring& detail) {
  if (ok) {
    ++passed;
    std::printf("ok    %s\n", Utf8(what).c_str());
    std::fflush(stdout);
    return;
  }
  ++failed;
  // One line that says which check failed, in which run, what it saw and where the window
  // was photographed at that moment: what a CI log keeps of a failure.
  const std::wstring shot = L"failed-" + runName + L"-" + std::to_wstring(failed);
  const bool shown = Photograph(shot);
  std::printf("FAIL  [%s] %s -- saw: %s -- screenshot: %s\n", Utf8(runName).c_str(),
              Utf8(what).c_str(), detail.empty() ? "(nothing more)" : Utf8(detail).c_str(),
              shown ? ("build/screenshots/" + Utf8(shot) + ".png").c_str() : "(none taken)");
  std::fflush(stdout);
}

void Check(bool ok, const std::wstring& what, const std::function<std::wstring()>& saw) {
  Check(ok, what, ok ? std::wstring() : saw());
}

int Summary() {
  std::printf("%s: %d passed, %d failed\n", Utf8(runName).c_str(), passed, failed);
  return failed == 0 ? 0 : 1;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty())
    return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty())
    return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
  return out;
}

bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += 50) {
    if (condition())
      return true;
    Sleep(50);
  }
  return false;
}

bool WaitSteady(const std::function<bool()>& condition, int hold, int limit) {
  const DWORD start = GetTickCount();
  DWORD since = 0;
  bool holding = false;
  while (GetTickCount() - start <= static_cast<DWORD>(limit + hold)) {
    const DWORD now = GetTickCount();
    if (!condition()) {
      holding = false;
      if (now - start > static_cast<DWORD>(limit))
        return false;
    } else if (!holding) {
      holding = true;
      since = now;
    } else if (now - since >= static_cast<DWORD>(hold)) {
      return true;
    }
    Sleep(50);
  }
  return false;
}

bool HoldsFor(const std::function<bool()>& condition, int milliseconds) {
  const DWORD start = GetTickCount();
  do {
    if (!condition())
      return false;
    Sleep(50);
  } while (GetTickCount() - start < static_cast<DWORD>(milliseconds));
  return condition();
}

std::wstring Text(HWND window) {
  wchar_t buffer[4096] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      5000, &length);
  return buffer;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

bool HasChildText(HWND parent, const std::wstring& text) {
  for (HWND child : Children(parent)) {
    if (Text(child) == text)
      return true;
  }
  return false;
}

std::wstring BoxText(HWND box) {
  std::wstring text;
  for (HWND child : box ? Children(box) : std::vector<HWND>{}) {
    if (ClassOf(child) == L"Static")
      text += Text(child);
  }
  return text;
}

HWND FindOwnedDialog(HWND owner, const std::wstring& caption) {
  struct Search {
    HWND owner;
    const std::wstring* caption;
    HWND found;
  } search{owner, &caption, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) {
        auto* s = reinterpret_cast<Search*>(data);
        if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == s->owner &&
            ClassOf(window) == L"#32770" && (s->caption->empty() || Text(window) == *s->caption)) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForDialog(HWND owner, const std::wstring& caption, int milliseconds) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindOwnedDialog(owner, caption)) != nullptr; }, milliseconds);
  return found;
}

bool CloseDialog(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
  return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kWait);
}

void Click(HWND main, int id) {
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(main, id)));
}

void Command(HWND main, int id) {
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

bool Answers(HWND window) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &ignored) != 0;
}

double RoundTrip(HWND window) {
  LARGE_INTEGER frequency{}, before{}, after{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  DWORD_PTR ignored = 0;
  const LRESULT answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
  QueryPerformanceCounter(&after);
  if (answered == 0)
    return -1;
  return static_cast<double>(after.QuadPart - before.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

namespace {

// A window of this client's own on a thread that does nothing but answer, and a second thread
// that asks it when told: how long the machine itself (the system's scheduler, Wine's server)
// takes to carry a message there and back at a given moment. An answer of the main window is
// slow by what it takes beyond that: a machine busy with a build delays every thread, the
// window's and this one alike, while work on the window's thread delays only the window.
class Pace {
 public:
  static Pace& Instance() {
    static Pace pace;
    return pace;
  }
  // Asks the pacing window once, starting now, on the asking thread.
  void Start() { SetEvent(ask_); }
  // How long that answer took (-1: none within 10 s).
  double Took() {
    WaitForSingleObject(answered_, INFINITE);
    return took_;
  }

 private:
  Pace() {
    ask_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    answered_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread([this, made] {
      window_ = CreateWindowExW(0, L"Static", L"pace", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
      SetEvent(made);
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
      }
    }).detach();
    WaitForSingleObject(made, INFINITE);
    CloseHandle(made);
    std::thread([this] {
      for (;;) {
        WaitForSingleObject(ask_, INFINITE);
        took_ = RoundTrip(window_);
        SetEvent(answered_);
      }
    }).detach();
  }

  HWND window_ = nullptr;
  HANDLE ask_ = nullptr;
  HANDLE answered_ = nullptr;
  double took_ = 0;
};

}  // namespace

void Answering::Ask(HWND window, DWORD started, const std::function<bool()>& underway) {
  Pace& pace = Pace::Instance();
  const int logged = LogCount(window);
  pace.Start();
  const double took = RoundTrip(window);
  const double machine = pace.Took();
  if (!underway()) {
    return;
  }
  ++asked;
  // What the window took beyond what the machine took at the same moment; a little more at a
  // moment it shows something new (a line in its log, and with it, say, the amber warning),
  // drawn through the display server, which a busy machine slows too.
  const double own = took < 0 ? 10000.0 : took - std::max(0.0, machine);
  const bool showing = LogCount(window) != logged;
  if (own > (showing ? kShowingLimit : kQuietLimit)) {
    ++slow;
    when +=
        std::to_wstring(GetTickCount() - started) + L" ms (" +
        (took < 0 ? std::wstring(L"no answer") : std::to_wstring(static_cast<int>(took)) + L" ms") +
        L", the machine " + std::to_wstring(static_cast<int>(machine)) + L" ms" +
        (showing ? L", showing a new log line" : L"") + L"); ";
  } else if (own > kQuietLimit) {
    ++showingSlow;
  } else if (took > kQuietLimit) {
    ++machineSlow;
  }
  slowest = std::max(slowest, own);
  Sleep(50);
}

std::wstring Answering::Told() const {
  return std::to_wstring(asked) + L" times asked, the slowest answer " +
         std::to_wstring(static_cast<int>(slowest)) + L" ms beyond the machine's own" +
         (machineSlow == 0 ? L""
                           : L"; " + std::to_wstring(machineSlow) +
                                 L" answers over 100 ms while the machine was as slow") +
         (showingSlow == 0 ? L""
                           : L"; " + std::to_wstring(showingSlow) +
                                 L" answers over 100 ms while it showed a new log line") +
         (slow == 0 ? L"" : L"; too slow at " + when);
}

bool WaitIdle(HWND main, int milliseconds) {
  HWND burn = GetDlgItem(main, kBurn);
  return WaitSteady([&] { return IsWindowEnabled(burn) != FALSE; }, 500, milliseconds);
}

HWND FocusOf(HWND main) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
  return info.hwndFocus;
}

int LogCount(HWND main) {
  DWORD_PTR count = 0;
  SendMessageTimeoutW(GetDlgItem(main, 1001), LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
  return static_cast<int>(count);
}

std::wstring LogLine(HWND main, int index) {
  HWND log = GetDlgItem(main, 1001);
  const LRESULT length = SendMessageW(log, LB_GETTEXTLEN, index, 0);
  if (length < 0)
    return L"<none>";
  std::wstring line(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(log, LB_GETTEXT, index, reinterpret_cast<LPARAM>(line.data()));
  line.resize(static_cast<size_t>(length));
  return line;
}

std::wstring LastLogLine(HWND main) {
  return LogLine(main, LogCount(main) - 1);
}

std::vector<std::wstring> LinesSince(HWND main, int before) {
  const int count = LogCount(main);
  std::vector<std::wstring> lines;
  for (int i = count < before ? 0 : before; i < count; ++i)
    lines.push_back(LogLine(main, i));
  return lines;
}

bool BurnSucceeds(HWND main, int before, const std::wstring& hex) {
  return WaitUntil(
      [&] {
        for (const std::wstring& line : LinesSince(main, before)) {
          // The path, and after it the device when the burn names one.
          if (line == L"完成烧录:" + hex || line.starts_with(L"完成烧录:" + hex + L"  设备:"))
            return true;
        }
        return false;
      },
      40000);
}

bool ChooseInFileDialog(HWND main, const std::wstring& path) {
  HWND dialog = WaitForDialog(main, L"");
  if (dialog == nullptr)
    return false;
  HWND name = GetDlgItem(dialog, 1148);  // cmb13, the Explorer-style file name box
  if (name == nullptr)
    name = GetDlgItem(dialog, 1152);  // edt1
  if (name == nullptr)
    return false;
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  return WaitUntil([&] { return !IsWindow(dialog); }, kWait);
}

std::string ReadFileBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return {};
  std::string bytes;
  char buffer[65536];
  DWORD count = 0;
  while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes.append(buffer, count);
  }
  CloseHandle(file);
  return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring FindRecord(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\burns-*.csv").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return L"";
  std::wstring name;
  do {
    const std::wstring candidate = found.cFileName;
    if (candidate.find(L".pending.") == std::wstring::npos)
      name = candidate;
  } while (name.empty() && FindNextFileW(search, &found));
  FindClose(search);
  return name.empty() ? L"" : folder + L"\\" + name;
}

std::vector<std::string> RecordLines(const std::wstring& recordPath) {
  const std::string text = ReadFileBytes(recordPath);
  std::vector<std::string> lines;
  size_t start = text.find('\n');  // After the header.
  while (start != std::string::npos && start + 1 < text.size()) {
    const size_t end = text.find('\n', start + 1);
    std::string line = text.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    start = end;
  }
  return lines;
}

std::string RecordField(const std::string& line, size_t column) {
  size_t at = 0;
  for (size_t index = 0;; ++index) {
    std::string field;
    if (at < line.size() && line[at] == '"') {
      for (++at; at < line.size(); ++at) {
        if (line[at] == '"' && at + 1 < line.size() && line[at + 1] == '"') {
          field += '"';
          ++at;
        } else if (line[at] == '"') {
          ++at;
          break;
        } else {
          field += line[at];
        }
      }
    } else {
      const size_t comma = line.find(',', at);
      field = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      at = comma == std::string::npos ? line.size() : comma;
    }
    if (index == column)
      return field;
    if (at >= line.size())
      return {};
    ++at;  // The comma.
  }
}

std::vector<std::string> RecordHeader(const std::wstring& recordPath) {
  std::string text = ReadFileBytes(recordPath);
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r')
    text.pop_back();
  if (text.starts_with("\xEF\xBB\xBF"))
    text.erase(0, 3);
  // The header's names hold no commas.
  const auto columns = static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
  std::vector<std::string> names;
  for (size_t column = 0; column < columns; ++column) {
    names.push_back(RecordField(text, column));
  }
  return names;
}

std::string RecordField(const std::wstring& recordPath, const std::string& line,
                        const std::string& column) {
  const std::vector<std::string> names = RecordHeader(recordPath);
  const auto found = std::find(names.begin(), names.end(), column);
  return found == names.end() ? "<no column " + column + ">"
                              : RecordField(line, static_cast<size_t>(found - names.begin()));
}

int CountProcesses(const wchar_t* name) {
  int count = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    count += _wcsicmp(entry.szExeFile, name) == 0;
  }
  CloseHandle(snapshot);
  return count;
}

std::vector<HWND> WindowControls(HWND main) {
  std::vector<HWND> controls = Children(main);
  std::erase(controls, GetDlgItem(main, kSerial));
  return controls;
}

HWND ControlAt(HWND main, WindowControl which) {
  const std::vector<HWND> controls = WindowControls(main);
  const size_t index = static_cast<size_t>(which);
  return index < controls.size() ? controls[index] : nullptr;
}

namespace {

INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

// MapDialogRect does not reach into another process, so a hidden copy of the same dialog
// template is made here, with the same font and so the same base units.
HWND TemplateCopy(HMODULE resources) {
  static HWND copy =
      CreateDialogParamW(resources, MAKEINTRESOURCEW(102), nullptr, IgnoreMessages, 0);
  ShowWindow(copy, SW_HIDE);
  return copy;
}

}  // namespace

RECT DialogUnitsToPixels(HMODULE resources, RECT units) {
  MapDialogRect(TemplateCopy(resources), &units);
  return units;
}

RECT TemplateFrame(HMODULE resources) {
  RECT frame{};
  GetWindowRect(TemplateCopy(resources), &frame);
  return frame;
}

RECT PlaceOf(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

void Screenshot(const std::wstring&, const std::wstring& name) {
  Check(Photograph(name), L"screenshot " + name + L" taken");
}

// Key presses into whatever has the keyboard focus, through the system's input queue as a
// keyboard's arrive: each character as a Unicode key, and GS as a scanner types it, Ctrl+].
void Type(const std::wstring& text) {
  for (const wchar_t c : text) {
    std::vector<INPUT> keys;
    auto key = [&keys](WORD virtualKey, wchar_t unicode, DWORD flags) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = virtualKey;
      input.ki.wScan = unicode;
      input.ki.dwFlags = flags;
      keys.push_back(input);
    };
    if (c == 0x1D) {
      key(VK_CONTROL, 0, 0);
      key(VK_OEM_6, 0, 0);  // ]
      key(VK_OEM_6, 0, KEYEVENTF_KEYUP);
      key(VK_CONTROL, 0, KEYEVENTF_KEYUP);
    } else {
      key(0, c, KEYEVENTF_UNICODE);
      key(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
    }
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    Sleep(5);  // A scanner's pace, about.
  }
}

void PressEnter() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

// The keyboard focus on a control, as a click or Tab would put it, with the window in front
// so that key presses reach it.
bool FocusOn(HWND main, HWND control) {
  SetForegroundWindow(main);
  PostMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  return WaitUntil([&] { return FocusOf(main) == control && GetForegroundWindow() == main; },
                   kWait);
}

// The window in front, so that key presses reach it.
void InFront(HWND main) {
  SetForegroundWindow(main);
  WaitUntil([&] { return GetForegroundWindow() == main; }, kWait);
}

// Whether the field's whole text is selected, so that a scan replaces it.
bool AllSelected(HWND field) {
  DWORD start = 0, end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start == 0 && end == static_cast<DWORD>(Text(field).size());
}

// Keys as a scanner sends them, to wherever the focus is: the text, then Enter.
void Scan(const std::wstring& text) {
  Type(text);
  PressEnter();
}

}  // namespace q73::ui
