// What 文件 > 生产记录报告... asks before it makes the report: the lot (the last one scanned),
// the period (today by default) and whether every station's burns count. The dialog on the
// screen shows and takes these; what they mean is decided here, the same in the tests.
#pragma once

#include <string>
#include <string_view>

#include "report/production_report.h"

namespace q73::app {

struct ReportRequest {
  std::string lot;   // Empty: every lot of the period.
  std::string from;  // YYYY-MM-DD, local
  std::string to;
  bool allStations = true;  // Else only this station's burns.
  bool operator==(const ReportRequest&) const = default;
};

// The dialog as it opens.
ReportRequest InitialReportRequest(std::string_view lastLot, std::string_view today);

// Why the dialog cannot take what it holds, for the user; empty when it can.
std::string ReportRequestProblem(const ReportRequest& request);

// The report's choice: the lot (when one is given) within the period, on every station or on
// thisStation.
report::ReportChoice ChoiceOf(const ReportRequest& request, const std::string& thisStation);

}  // namespace q73::app
