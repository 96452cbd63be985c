// The production report as one JSON object, for a program: the same figures and rows as the
// HTML and the CSV, the attempts as q73fit history --json writes them.
#pragma once

#include <string>

#include "report/production_report.h"

namespace q73::report {

void AppendReportJson(const ProductionReport& report, std::string& json);

}  // namespace q73::report
