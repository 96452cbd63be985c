// The production report as one HTML file a person can open anywhere: UTF-8, its styles in
// the file, its pictures inline SVG, no script and nothing fetched; readable on a screen and
// printed on A4 (table headers on every page, no row split, page numbers in the footer where
// the browser draws them). Every text of the record is escaped: its fields are outside input.
// Times and serial numbers are never wrapped; a text too long for its cell (a tool's output, a
// path) is cut there and given whole in an appendix at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/production_report.h"

namespace q73::report {

// The file's bytes in order, in pieces of about a megabyte: written one after another, a
// large report is held once and never copied while it grows.
std::vector<std::string> ReportHtmlPieces(const ProductionReport& report);
// The same in one text.
std::string ReportHtml(const ProductionReport& report);

// text for HTML, appended to html: markup characters escaped, bytes that are not UTF-8, control
// characters and the marks that reorder text shown as U+FFFD.
void AppendHtmlText(std::string_view text, std::string& html);

}  // namespace q73::report
