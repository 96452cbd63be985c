// The line run of the end-to-end test: a production technician with a keyboard-mode scanner
// (GS as Ctrl+]), a foot pedal on F12 and a programmer that takes its time, Q73_Fit.ini with
// serial=required, udi_ais, serial_pattern and gtin. The simulator notes its arguments in
// tool-args.txt when it starts and its image in image-line.txt when it has programmed.
#pragma once

#include <windows.h>

#include <string>

namespace q73::ui {

// Scans during burns, questions and boxes, refused labels, the menu, the start key, the
// outcome from afar; the figures of 30 devices back to back and of scans straddling the burns'
// ends; at last the window ended in the middle of a burn.
void Line(HWND main, const std::wstring& station);
// The window started again after that, once the tool has ended: the device it could not finish
// named in red.
void LineRestart(HWND main, const std::wstring& station);

}  // namespace q73::ui
