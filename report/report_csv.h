// The production report for a spreadsheet or a program, as the record writes CSV (UTF-8 with
// a byte-order mark, a text that would be taken for a formula behind an apostrophe): blocks
// one after the other, each a title line, a header and its rows, a blank line between them.
// The report and its check, the figures, the figures by group and by day, the devices, every
// attempt that did not succeed, and the successful burns without a serial number; the
// attempts as the record writes its lines, its chain included.
#pragma once

#include <string>

#include "report/production_report.h"

namespace q73::report {

std::string ReportCsv(const ProductionReport& report);

}  // namespace q73::report
