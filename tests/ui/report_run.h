// The fourth run of the end-to-end test: the production report over a record of four
// stations (one of 200,000 lines) whose last day is today, with a stand-in for the browser
// that writes the path it was asked to open into opened.txt in the station.
#pragma once

#include <windows.h>

#include <string>

namespace q73::ui {

void ProductionReport(HWND main, const std::wstring& station);

}  // namespace q73::ui
