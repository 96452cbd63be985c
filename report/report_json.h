// The production report as one JSON object, for a program: the same figures and rows as the
// HTML and the CSV, the attempts as q73fit history --json writes them.
#pragma once

#include <string>

#include "report/production_report.h"

namespace q73::report {

void AppendReportJson(const ProductionReport& report, std::string& json);

// A yield as a JSON number of four decimals, rounded down as its text is; null when no device
// was attempted.
std::string YieldNumber(size_t passed, size_t devices);

}  // namespace q73::report
