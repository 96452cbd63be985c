/*
 * Supplies the report dialog's starting values, checks its entries and turns them into the
 * report's choice. ReportRequestProblem belongs before ChoiceOf, which copies the dates unchecked.
 */
#include "app/report_request.h"

#include "app/texts.h"

namespace q73::app {

namespace {

// Blanks around a lot typed or pasted are no part of it.
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  // For " A12 " first is 1 and the last non-blank is 3, so 3 characters are kept.
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

ReportRequest InitialReportRequest(std::string_view lastLot, std::string_view today) {
  return {std::string(lastLot), std::string(today), std::string(today), true};
}

std::string ReportRequestProblem(const ReportRequest& request) {
  if (!report::IsReportDate(request.from) || !report::IsReportDate(request.to)) {
    return std::string(kReportDateUnreadable);
  }
  // Text order equals date order only for zero-padded year-month-day. Equal dates pass, as a
  // period of one day.
  if (request.from > request.to) {
    return std::string(kReportPeriodBackwards);
  }
  return {};
}

report::ReportChoice ChoiceOf(const ReportRequest& request, const std::string& thisStation) {
  report::ReportChoice choice;
  choice.lot = Trimmed(request.lot);
  choice.from = request.from;
  choice.to = request.to;
  // With all stations wanted the list stays empty.
  if (!request.allStations) {
    choice.stations.push_back(thisStation);
  }
  return choice;
}

}  // namespace q73::app
