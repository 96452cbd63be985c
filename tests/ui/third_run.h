// The third run of the end-to-end test: the window with its serial-number row and a
// Q73_Fit.ini that approves the simulator by its SHA-256.
//
// The station holds, besides what the other runs use: odd.txt (the example with values that
// are not bytes in mem3 and one other value of mem3 changed), photo.png, big.txt (50 MB, its
// mem0 with millions of values). The simulator writes its arguments to tool-args.txt in the
// station when it starts, so that a test can tell that no tool started.
#pragma once

#include <windows.h>

#include <string>

#include "tests/ui/ui_support.h"

namespace q73::ui {

// The station as all three steps know it.
struct Station {
  std::wstring folder;
  std::wstring records;     // The record's folder, as Q73_Fit.ini names it.
  std::wstring toolSha256;  // Of the station's flashloader.exe, as sha256sum says.
  std::wstring Path(const std::wstring& name) const { return folder + L"\\" + name; }
  std::wstring Output() const { return Path(L"dst_q73_parameters.hex"); }
  std::wstring Record() const { return FindRecord(records); }
  // Whether a flashloader.exe started since the last call (its arguments file appeared);
  // the file goes.
  bool ToolStarted() const {
    const std::wstring arguments = Path(L"tool-args.txt");
    const bool started = FileExists(arguments);
    DeleteFileW(arguments.c_str());
    return started;
  }
};

// The serial-number row: where it is, a scanned UDI read on Enter and burnt on the next,
// a reason in red, a device burnt before with other bytes, and the same bytes again.
void SerialRow(HWND main, const Station& station);
// Imports: values that are not bytes (logged, asked about, marked in the review with what
// the device holds), a photo refused, a 50 MB file while the window answers; the outcome
// area cleared by another file.
void ImportsAndQuestions(HWND main, const Station& station);
// The approved flashloader.exe only, and the record's pending lines when its pending file is
// held too.
void ToolAndRecord(HWND main, const Station& station);

}  // namespace q73::ui
