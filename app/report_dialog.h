// The dialog of 文件 > 生产记录报告... on the screen: dialog 104, the lot, the period as two
// date pickers and 所有工位; it keeps itself open on what ReportRequestProblem refuses.
#pragma once

#include <windows.h>

#include <optional>

#include "app/report_request.h"

namespace q73::app {

// Shows the dialog modally over owner; what the user chose, or nothing when cancelled.
std::optional<ReportRequest> AskForReportOnScreen(HINSTANCE instance, HWND owner,
                                                  const ReportRequest& initial);

}  // namespace q73::app
