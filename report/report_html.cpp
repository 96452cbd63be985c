/*
 * Renders a ProductionReport as one HTML page that needs nothing beside it: the style sheet is
 * inline and the charts are inline SVG. ReportHtmlPieces fixes the order of the sections, and each
 * section function appends to the one Html builder it is handed. The builder takes markup as it
 * stands through operator<< and escapes everything that goes through Text, on which the cells are
 * built. It also carries state from section to section: the pieces Cut has put aside, and the
 * texts LongCell has shortened. Appendix prints those texts, so it has to run after the last table
 * that uses LongCell. ReportHtml joins the pieces for callers that want one string.
 */
#include "report/report_html.h"

#include <algorithm>
#include <cstdio>

#include "platform/paths.h"
#include "platform/text_decoding.h"
#include "record/record_chain.h"
#include "record/texts.h"
#include "report/texts.h"

namespace q73::report {

namespace {

// U+FFFD, the replacement character, in UTF-8. It stands where a character was not written, so
// that the reader sees a gap instead of a text that looks whole.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Marks that turn text around or hide where it turns (U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069): a serial number must read as it is.
bool ReordersText(std::string_view character) {
  // Takes exactly one character. The marks in question are all three bytes long in UTF-8 and begin
  // with E2, so anything else is let through here.
  if (character.size() != 3 || character[0] != '\xE2') {
    return false;
  }
  const auto second = static_cast<unsigned char>(character[1]);
  const auto third = static_cast<unsigned char>(character[2]);
  // After E2, the bytes 80 8E and 80 8F are U+200E and U+200F, 80 AA to 80 AE are U+202A to
  // U+202E, and 81 A6 to 81 A9 are U+2066 to U+2069. U+202E, for example, arrives as E2 80 AE.
  return (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

std::string Number(size_t value) {
  return std::to_string(value);
}

// 2026-12-15T09:30:05+08:00 as 2026-12-15 09:30:05 +08:00.
std::string ShownTime(std::string_view time) {
  // The first 19 characters are the date and the time to the second; what follows, normally the
  // offset, is set off by a blank. Nothing is parsed: a shorter or odd text is shown much as it
  // is, and an empty one stays empty.
  std::string shown(time.substr(0, 19));
  if (shown.size() > 10 && shown[10] == 'T') {
    shown[10] = ' ';
  }
  if (time.size() > 19) {
    shown += ' ';
    shown += time.substr(19);
  }
  return shown;
}

// Longer texts than this are cut in a table's cell: a column of one long text would squeeze
// every other.
constexpr size_t kLongestCell = 120;

// For display only. A text shorter than 12 characters comes back whole, an empty one empty.
std::string Prefix(std::string_view sha256) {
  return std::string(sha256.substr(0, 12));
}

// What is written: pieces of about kPiece bytes, so that a large report is never copied into
// a buffer twice its size while it grows.
constexpr size_t kPiece = size_t{1} << 20;

// Nothing here checks that tags match, so a function that opens an element must close it on every
// path. The methods return the builder itself so that calls can be chained.
class Html {
 public:
  // The extra eighth gives room for the row that carries a piece past kPiece: Cut looks at the
  // size only between rows, so a piece normally ends somewhat longer than 1 MiB.
  Html() { out_.reserve(kPiece + kPiece / 8); }
  // Between two rows: a full piece is put aside and the next begun.
  void Cut() {
    // Called after each row of the device and attempt tables, which grow with the report. A cut
    // can therefore fall inside a table: a piece alone is no complete page, and the pieces must be
    // written in order with nothing between them.
    if (out_.size() >= kPiece) {
      pieces_.push_back(std::move(out_));
      // A string that was moved from has no promised content, so a new empty one is put in its
      // place before writing goes on.
      out_ = std::string();
      out_.reserve(kPiece + kPiece / 8);
    }
  }
  // Callable only on a builder that is given up, because it empties it. The last piece is added
  // however short it is, so there is always at least one, and its spare room is offered back
  // first.
  std::vector<std::string> Pieces() && {
    out_.shrink_to_fit();
    pieces_.push_back(std::move(out_));
    return std::move(pieces_);
  }
  // Appended without escaping. Anything that came from the record, the user or a file must go
  // through Text, or a "<" in it would become markup.
  Html& operator<<(std::string_view markup) {
    out_ += markup;
    return *this;
  }
  // Text from the record or the user: escaped.
  Html& Text(std::string_view text) {
    AppendHtmlText(text, out_);
    return *this;
  }
  // The class name is written unescaped, so it must be a fixed name from kStyle; several can be
  // given with blanks between them.
  Html& Cell(std::string_view text, std::string_view cls = {}) {
    if (cls.empty()) {
      out_ += "<td>";
    } else {
      out_ += "<td class=\"";
      out_ += cls;
      out_ += "\">";
    }
    Text(text);
    out_ += "</td>";
    return *this;
  }
  // A cell of text that may be too long for a table: cut there at kLongestCell characters, the
  // whole text numbered in the appendix.
  Html& LongCell(std::string_view text, std::string_view cls = {}) {
    // CutText returns the beginning of the same text, so equal sizes mean that nothing was cut. A
    // text of 120 characters is still an ordinary cell; one of 121 is cut to 120 and goes to the
    // appendix.
    const std::string_view shown = CutText(text);
    if (shown.size() == text.size()) {
      return Cell(text, cls);
    }
    // Stored before its number is read, so the first text cut is number 1, as in the appendix's
    // numbered list. The copy is needed because callers also pass strings that end with the call.
    // Equal texts get an entry each.
    appendix_.emplace_back(text);
    out_ += cls.empty() ? "<td>" : "<td class=\"" + std::string(cls) + "\">";
    Text(shown);
    // The bytes are an ellipsis in UTF-8, followed by the reference to the appendix.
    out_ += "\xE2\x80\xA6<span class=\"see\">";
    Text(SeeAppendixText(appendix_.size()));
    out_ += "</span></td>";
    return *this;
  }
  const std::vector<std::string>& appendix() const { return appendix_; }
  Html& Head(std::initializer_list<std::string_view> names) {
    out_ += "<thead><tr>";
    for (const std::string_view name : names) {
      out_ += "<th>";
      Text(name);
      out_ += "</th>";
    }
    out_ += "</tr></thead>";
    return *this;
  }

 private:
  // At most kLongestCell characters of text.
  static std::string_view CutText(std::string_view text) {
    // Counts characters but moves in bytes, so a character is never split: of 200 Chinese
    // characters of three bytes each, the first 360 bytes are kept. Where Utf8CharacterLength
    // gives 0 the step is one byte, without which the loop would stand still until the count ran
    // out.
    size_t at = 0;
    for (size_t characters = 0; at < text.size() && characters < kLongestCell; ++characters) {
      at += std::max<size_t>(1, platform::Utf8CharacterLength(text.substr(at)));
    }
    return text.substr(0, std::min(at, text.size()));
  }

  // The piece being written; Cut and Pieces move it out.
  std::string out_;
  // The pieces already full, in the order of the page.
  std::vector<std::string> pieces_;
  // The whole texts of the cells that were cut. The entry at index 0 is the one the page calls
  // number 1, so entries may only be added at the end.
  std::vector<std::string> appendix_;
};

// A4 across, for the tables' many columns; table headers on every page, no row split across pages,
// page numbers in the footer where the browser draws page margin boxes; on a screen a readable
// column.
constexpr std::string_view kStyle = R"(
@page { size: A4 landscape; margin: 12mm 12mm 14mm 12mm;
  @bottom-center { content: counter(page) " / " counter(pages); font: 8pt sans-serif; } }
* { box-sizing: border-box; }
html { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { font: 10pt/1.4 "Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif;
  color: #111; margin: 0 auto; padding: 12px; max-width: 1100px; }
h1 { font-size: 17pt; margin: 0 0 4px; }
h2 { font-size: 12.5pt; margin: 18px 0 6px; border-bottom: 1px solid #999; break-after: avoid; }
h3 { font-size: 10.5pt; margin: 12px 0 4px; break-after: avoid; }
table { border-collapse: collapse; width: 100%; margin: 4px 0 8px; }
thead { display: table-header-group; }
tr, img, svg, .signoff { break-inside: avoid; page-break-inside: avoid; }
th, td { border: 1px solid #999; padding: 2px 4px; text-align: left; vertical-align: top;
  overflow-wrap: anywhere; }
th { background: #e8e8e8; font-weight: 600; word-break: keep-all; overflow-wrap: normal; }
td.n { text-align: right; white-space: nowrap; }
td.nw, td.time, td.serial, span.nw { white-space: nowrap; overflow-wrap: normal; }
.see { color: #555; font-size: 7.5pt; white-space: nowrap; }
.marks { color: #8a5a00; }
.appendix li { overflow-wrap: anywhere; margin-bottom: 4px; font-size: 8pt; }
.mono { font-family: Consolas, "DejaVu Sans Mono", monospace; font-size: 8.5pt; }
.data th, .data td { font-size: 8pt; }
.facts { width: auto; } .facts th { width: 16em; }
.alarm { border: 3px solid #c00; color: #c00; padding: 6px 10px; margin: 8px 0; }
.alarm h2 { color: #c00; border: 0; margin: 0 0 4px; }
.ok { color: #060; font-weight: 600; }
.underway { color: #8a5a00; font-weight: 600; }
.key { font-family: monospace; margin: 2px 0; }
.failed { color: #c00; }
.note { font-size: 8.5pt; color: #333; }
.signoff td { height: 16mm; }
.signoff { break-before: auto; margin-top: 20px; }
svg { display: block; max-width: 760px; }
svg text { font: 9px sans-serif; fill: #111; }
)";

// Legend and StackedBar share these three colours, which is what makes the legend true for both
// charts.
constexpr std::string_view kGreen = "#2e7d32";
constexpr std::string_view kRed = "#c62828";
constexpr std::string_view kAmber = "#ef6c00";

// x and y are the top left corner of the first square. Each name starts 14 to the right of its
// square, and the next square follows 70 further on: from x = 44 the squares stand at 44, 114 and
// 184.
void Legend(Html& html, double x, double y) {
  const std::pair<std::string_view, std::string_view> items[] = {
      {kCountSucceeded, kGreen}, {kCountFailed, kRed}, {kCountUnfinished, kAmber}};
  for (const auto& [name, colour] : items) {
    char rect[160];
    // The colour is copied into a string because %s needs a terminating zero, which a string_view
    // does not promise. The name stays out of the buffer and goes through Text, so its length does
    // not matter here.
    std::snprintf(rect, sizeof rect,
                  "<rect x=\"%.0f\" y=\"%.0f\" width=\"10\" height=\"10\" fill=\"%s\"/>"
                  "<text x=\"%.0f\" y=\"%.0f\">",
                  x, y, std::string(colour).c_str(), x + 14, y + 9);
    html << rect;
    html.Text(name) << "</text>";
    x += 70;
  }
}

// A bar of counts, stacked: successes, failures, unfinished attempts.
void StackedBar(Html& html, const AttemptCounts& counts, double scale, bool vertical, double x,
                double y, double thickness) {
  // scale is the length of one attempt in drawing units. For a vertical bar y is its foot, for a
  // horizontal one x is its left end. The parts are laid in this order, the successes next to the
  // axis.
  const std::pair<size_t, std::string_view> parts[] = {
      {counts.succeeded, kGreen}, {counts.failed, kRed}, {counts.unfinished, kAmber}};
  double at = vertical ? y : x;
  for (const auto& [count, colour] : parts) {
    // A count of zero draws nothing, so no empty rectangles are written.
    if (count == 0) {
      continue;
    }
    const double length = static_cast<double>(count) * scale;
    char rect[200];
    if (vertical) {
      // SVG counts y downwards and places a rectangle by its top edge, so the position moves up
      // before drawing. With a foot at 174, a scale of 2, 10 successes and 3 failures, the green
      // part starts at 154 and the red one at 148.
      at -= length;
      std::snprintf(rect, sizeof rect,
                    "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>", x,
                    at, thickness, length, std::string(colour).c_str());
    } else {
      std::snprintf(rect, sizeof rect,
                    "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>", at,
                    y, length, thickness, std::string(colour).c_str());
      // A horizontal part is placed by its left edge, so here the position moves on after drawing.
      at += length;
    }
    html << rect;
  }
}

void DayPicture(Html& html, const ProductionReport& report) {
  const std::vector<DayFigures>& days = report.perDay;
  if (days.empty()) {
    return;
  }
  // The bars get what the margins leave: 720 - 44 - 10 = 666 across and 230 - 26 - 56 = 148 up,
  // with the foot of the bars at y = 174. The wide bottom margin holds the slanted labels.
  constexpr double kWidth = 720, kHeight = 230, kLeft = 44, kRight = 10, kTop = 26, kBottom = 56;
  // Starts at 1 so that the scale is never a division by zero, even if no day has an attempt.
  size_t most = 1;
  for (const DayFigures& day : days) {
    most = std::max(most, day.counts.attempts);
  }
  const double plotWidth = kWidth - kLeft - kRight;
  const double plotHeight = kHeight - kTop - kBottom;
  const double slot = plotWidth / static_cast<double>(days.size());
  // The busiest day fills the height. With 37 attempts on it, one attempt is 148 / 37 = 4 units
  // high.
  const double scale = plotHeight / static_cast<double>(most);
  html << "<h3>";
  html.Text(report.perMonth ? kPerMonth : kPerDay) << "</h3>";
  char buffer[320];
  std::snprintf(buffer, sizeof buffer,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%%\" viewBox=\"0 0 %.0f "
                "%.0f\" role=\"img\">",
                kWidth, kHeight);
  html << buffer;
  Legend(html, kLeft, 6);
  // The scale: 0, half and the most, with lines across.
  for (const size_t tick : {size_t{0}, most / 2, most}) {
    // Half of the most is rounded down and the line is drawn at the rounded number, so line and
    // label agree: for 37 the middle line is 18, at y = 174 - 18 * 4 = 102.
    const double y = kTop + plotHeight - static_cast<double>(tick) * scale;
    std::snprintf(
        buffer, sizeof buffer,
        "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#bbb\" "
        "stroke-width=\"0.5\"/><text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%zu</text>",
        kLeft, y, kWidth - kRight, y, kLeft - 4, y + 3, tick);
    html << buffer;
  }
  // Every label when they fit, else every few.
  const size_t labelEvery = std::max<size_t>(1, (days.size() + 30) / 31);
  for (size_t i = 0; i < days.size(); ++i) {
    const double x = kLeft + slot * static_cast<double>(i);
    // The bar takes 70% of its slot, with 15% left free on either side.
    StackedBar(html, days[i].counts, scale, true, x + slot * 0.15, kTop + plotHeight, slot * 0.7);
    // Totals above the bars are written for up to 31 columns only; in narrower slots they would
    // run into one another. A day without attempts gets no total, though it can have a label.
    if (days.size() <= 31 && days[i].counts.attempts > 0) {
      std::snprintf(buffer, sizeof buffer,
                    "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%zu</text>", x + slot / 2,
                    kTop + plotHeight - static_cast<double>(days[i].counts.attempts) * scale - 2,
                    days[i].counts.attempts);
      html << buffer;
    }
    // labelEvery is the number of columns divided by 31 and rounded up, which keeps the labels to
    // 31 at most: 31 columns are labelled one by one, 32 to 62 every second one.
    if (i % labelEvery == 0) {
      // The label ends at this point and is turned around the same point, so it hangs down to the
      // left from the middle of its column.
      const double lx = x + slot / 2, ly = kTop + plotHeight + 8;
      std::snprintf(buffer, sizeof buffer,
                    "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" transform=\"rotate(-50 %.1f "
                    "%.1f)\">",
                    lx, ly, lx, ly);
      // The substr(5) below makes 12-15 of 2026-12-15. It throws on a text shorter than five
      // characters, so perDay must hold whole dates whenever perMonth is false.
      html << buffer;
      // A day as MM-DD within one year; a month as YYYY-MM.
      html.Text(report.perMonth ? std::string_view(days[i].day)
                                : std::string_view(days[i].day).substr(5))
          << "</text>";
    }
  }
  html << "</svg>";
}

void StationPicture(Html& html, const ProductionReport& report) {
  const std::vector<GroupFigures>& stations = report.byStation;
  if (stations.empty()) {
    return;
  }
  // The names stand in the 150 units on the left and the figures in the 190 on the right, which
  // leaves the busiest station a bar of 380. The height grows with the rows: three stations make
  // 24 + 66 + 6 = 96.
  constexpr double kWidth = 720, kLeft = 150, kRight = 190, kTop = 24, kRow = 22;
  const double height = kTop + kRow * static_cast<double>(stations.size()) + 6;
  // At least 1, so that the scale below never divides by zero.
  size_t most = 1;
  for (const GroupFigures& station : stations) {
    most = std::max(most, station.counts.attempts);
  }
  const double scale = (kWidth - kLeft - kRight) / static_cast<double>(most);
  html << "<h3>";
  html.Text(kPerStationPicture) << "</h3>";
  char buffer[320];
  std::snprintf(buffer, sizeof buffer,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%%\" viewBox=\"0 0 %.0f "
                "%.0f\" role=\"img\">",
                kWidth, height);
  html << buffer;
  Legend(html, kLeft, 4);
  for (size_t i = 0; i < stations.size(); ++i) {
    const GroupFigures& station = stations[i];
    const double y = kTop + kRow * static_cast<double>(i);
    std::snprintf(buffer, sizeof buffer, "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">",
                  kLeft - 6, y + 13);
    html << buffer;
    // Attempts that name no station form a row too, and it is labelled instead of left blank.
    const std::string_view name = station.name.empty() ? kNone : std::string_view(station.name);
    html.Text(name.substr(0, 60)) << "</text>";
    StackedBar(html, station.counts, scale, false, kLeft, y + 3, kRow - 6);
    // The text starts 6 units after the bar, for the busiest station at 150 + 380 + 6 = 536. This
    // holds because the three parts of a bar add up to its attempts.
    const double end = kLeft + static_cast<double>(station.counts.attempts) * scale + 6;
    std::snprintf(buffer, sizeof buffer, "<text x=\"%.1f\" y=\"%.1f\">", end, y + 13);
    html << buffer;
    html.Text(StationBarText(station.counts.attempts, station.counts.succeeded,
                             station.counts.failed, station.counts.unfinished))
        << "</text>";
  }
  html << "</svg>";
}

// Writes one row and nothing around it: the caller must have a table open. The value is escaped;
// the class is not.
void Fact(Html& html, std::string_view name, std::string_view value, std::string_view cls = {}) {
  html << "<tr><th>";
  html.Text(name) << "</th>";
  html.Cell(value, cls) << "</tr>";
}

// Whether there are problems is all that decides between the red box and the line that the record
// was verified. Notices and station keys are shown in either case, since they do not put the
// record in doubt.
void Head(Html& html, const ProductionReport& report) {
  const ReportChoice& choice = report.choice;
  html << "<header><h1>";
  html.Text(kReportTitle);
  // The verdict is put into the heading as well as into the box below it, so the title never
  // stands without it.
  if (!report.Verified()) {
    html << "<span class=\"failed\">";
    html.Text(kTitleNotVerified) << "</span>";
  }
  html << "</h1><p><b>";
  html.Text(ChoiceText(choice)) << "</b></p>";
  if (!report.Verified()) {
    html << "<div class=\"alarm\"><h2>";
    html.Text(kReportNotVerified) << "</h2><ul>";
    for (const std::string& problem : report.problems) {
      html << "<li>";
      html.Text(problem) << "</li>";
    }
    html << "</ul></div>";
  } else {
    html << "<p class=\"ok\">";
    html.Text(kReportVerified) << "</p>";
  }
  for (const std::string& notice : report.notices) {
    html << "<p class=\"underway\">";
    html.Text(notice) << "</p>";
  }
  for (const std::string& key : report.stationKeys) {
    html << "<p class=\"key\">";
    html.Text(key) << "</p>";
  }
  html << "<table class=\"facts\">";
  std::string stations;
  for (const std::string& station : choice.stations) {
    // The separator goes in only once something is there, so it neither leads nor trails.
    stations += (stations.empty() ? "" : std::string(kListSeparator)) + station;
  }
  // The view gives both branches one type without copying the text. An empty part of the choice
  // means it was not restricted, which is said in words.
  Fact(html, kReportProduct, choice.gtin.empty() ? kReportAny : std::string_view(choice.gtin));
  Fact(html, kReportLot, choice.lot.empty() ? kReportAny : std::string_view(choice.lot));
  // Only when both ends are open is the period called unrestricted; with one end given, PeriodText
  // words it.
  Fact(html, kReportPeriod,
       choice.from.empty() && choice.to.empty() ? std::string(kReportAny)
                                                : PeriodText(choice.from, choice.to));
  Fact(html, kReportStations, stations.empty() ? kChoiceEveryStation : std::string_view(stations));
  Fact(html, kReportMadeAt, ShownTime(report.maker.time));
  Fact(html, kReportMadeBy, report.maker.user);
  Fact(html, kReportComputer, report.maker.computer);
  Fact(html, kReportProgram, report.maker.program);
  html << "</table><h2>";
  html.Text(kReportRecords) << "</h2><table class=\"data\">";
  html.Head({kReportRecordFile, kCsvStation, kReportReadUpTo, kReportHead, kReportChainCheck})
      << "<tbody>";
  for (const record::RecordSnapshot& file : report.records) {
    // A file that could not be read and a chain that breaks both turn the check's cell red. A
    // brokenLine of 0 means no broken line.
    const bool broken = !file.error.empty() || file.check.brokenLine > 0;
    html << "<tr>";
    html.LongCell(file.path);
    html.Cell(file.IsStations() ? std::string_view(file.station) : kNone, "nw");
    // A file in the list may have waiting lines only, with no record behind them; then the cell
    // says so instead of giving a line count. Lines pending and lines set aside are added
    // together: 2 and 1 are told as 3.
    std::string upTo = file.recordThere ? ReadUpToText(file.lines) : std::string(kOnlyPendingLines);
    if (file.pendingLines + file.setAsideLines > 0) {
      upTo += ';';
      upTo += PendingLinesText(file.pendingLines + file.setAsideLines);
    }
    html.Cell(upTo);
    html.Cell(file.check.lastChain.empty() ? std::string(kNone) : file.check.lastChain, "mono");
    html.Cell(file.recordThere ? record::ChainCheckText(file.check) : std::string(kNone),
              broken ? "failed" : "");
    html << "</tr>";
  }
  html << "</tbody></table><p class=\"note\">";
  html.Text(kReportRecordsNote) << "</p></header>";
}

// Cells only: the caller opens and closes the row. Their order must be that of the four count
// columns in both heads of GroupTable.
void CountsRow(Html& html, const AttemptCounts& counts) {
  html.Cell(Number(counts.attempts), "n").Cell(Number(counts.succeeded), "n");
  html.Cell(Number(counts.failed), "n").Cell(Number(counts.unfinished), "n");
}

// An empty detailHead leaves the detail column out. The head and the rows both ask for it, and
// must go on asking the same question, or the cells would shift under the wrong headings.
void GroupTable(Html& html, std::string_view title, const std::vector<GroupFigures>& groups,
                std::string_view nameHead, std::string_view detailHead) {
  html << "<h3>";
  html.Text(title) << "</h3><table class=\"data\">";
  if (detailHead.empty()) {
    html.Head({nameHead, kCountAttempts, kCountSucceeded, kCountFailed, kCountUnfinished});
  } else {
    html.Head(
        {nameHead, detailHead, kCountAttempts, kCountSucceeded, kCountFailed, kCountUnfinished});
  }
  html << "<tbody>";
  for (const GroupFigures& group : groups) {
    html << "<tr>";
    // The tables with a detail column are those whose names are SHA-256s, so the same test chooses
    // the monospaced type. An empty name or detail is written as none, so the cell is not blank.
    html.Cell(group.name.empty() ? kNone : std::string_view(group.name),
              detailHead.empty() ? "" : "mono");
    if (!detailHead.empty()) {
      html.Cell(group.detail.empty() ? kNone : std::string_view(group.detail));
    }
    CountsRow(html, group.counts);
    html << "</tr>";
  }
  html << "</tbody></table>";
}

void Figures(Html& html, const ProductionReport& report) {
  html << "<section><h2>";
  html.Text(kReportFigures) << "</h2><table class=\"facts\">";
  Fact(html, kFigureDevicesBurnt, Number(report.devicesBurnt), "n");
  // Red only above zero, so that the colour means there is something to do. The attempts with
  // doubtful times below follow the same rule.
  Fact(html, kFigureNeedsReburn, Number(report.devicesNeedingReburn),
       report.devicesNeedingReburn > 0 ? "n failed" : "n");
  Fact(html, kFigureNeverBurnt, Number(report.devicesNeverBurnt), "n");
  Fact(html, kFigureAttempts, Number(report.total.attempts), "n");
  Fact(html, kFigureSucceeded, Number(report.total.succeeded), "n");
  Fact(html, kFigureFailed, Number(report.total.failed), "n");
  Fact(html, kFigureUnfinished, Number(report.total.unfinished), "n");
  Fact(html, kFigureReburnt, Number(report.devicesReburnt), "n");
  Fact(html, kFigureSucceededAfterFailing, Number(report.devicesSucceededAfterFailing), "n");
  Fact(html, kFigureFirstPass, Number(report.devicesFirstPass), "n");
  Fact(html, kFigureFirstPassYield, FirstPassYieldText(report), "n");
  Fact(html, kFigureWithoutLot, Number(report.devicesWithoutLot), "n");
  Fact(html, kFigureGtinUnknown, Number(report.devicesGtinUnknown), "n");
  // One row holds both numbers, the attempts without a serial number and how many of them
  // succeeded; the CSV gives each its own line.
  Fact(html, kFigureWithoutSerial,
       WithoutSerialText(report.attemptsWithoutSerial, report.successesWithoutSerial.size()), "n");
  Fact(html, kFigureTimesInDoubt, Number(report.timesInDoubt),
       report.timesInDoubt > 0 ? "n failed" : "n");
  std::string lots;
  for (const std::string& lot : report.lotsWithSeveralGtins) {
    lots += (lots.empty() ? "" : "; ") + lot;
  }
  Fact(html, kFigureLotsWithSeveralGtins, lots.empty() ? kNone : std::string_view(lots),
       lots.empty() ? "" : "marks");
  html << "</table>";
  // The empty last argument is the detail heading: stations and users have no detail column.
  GroupTable(html, kByStation, report.byStation, kReportStations, {});
  GroupTable(html, kByUser, report.byUser, kColumnUser, {});
  GroupTable(html, kByTool, report.byTool, kColumnToolSha256, kColumnToolVersion);
  GroupTable(html, kByHexFile, report.byHexFile, kColumnSha256, kColumnParameterFile);
  html << "</section>";
}

void Devices(Html& html, const ProductionReport& report) {
  html << "<section><h2>";
  html.Text(DevicesHeading(report.devices.size())) << "</h2><table class=\"data\">";
  // The six columns from the last success to the parameter file describe the last successful burn.
  // The rows below rely on that number and order.
  html.Head({kColumnSerial, kColumnGtin, kColumnLot, kDeviceState, kDeviceLastSuccess,
             kReportStations, kColumnUser, kColumnHexFile, kDeviceSha12, kColumnParameterFile,
             kDeviceAttempts, kDeviceLastAttempt, kDeviceMarks});
  html << "<tbody>";
  for (const DeviceRow& device : report.devices) {
    html << "<tr>";
    html.Cell(device.serial, "mono serial");
    html.Cell(device.gtinUnknown ? kGtinUnknown : std::string_view(device.gtin), "mono nw");
    html.Cell(device.lot, "nw");
    html.Cell(record::DeviceStateText(device.state), device.burnt() ? "nw" : "nw failed");
    // An empty time means the device never had a successful burn. Only the file names are shown,
    // through LongCell, and the first 12 characters of the SHA-256, to keep thirteen columns on a
    // page; the CSV has them whole.
    if (!device.time.empty()) {
      html.Cell(ShownTime(device.time), "time").Cell(device.station, "nw").Cell(device.user, "nw");
      html.LongCell(platform::FileNameOf(device.hexPath)).Cell(Prefix(device.sha256), "mono nw");
      html.LongCell(platform::FileNameOf(device.parameterFile));
    } else {
      // One cell takes the place of the six about the last success, so the columns after it stay
      // under their headings. Adding a column to that group means changing this 6.
      html << "<td colspan=\"6\">";
      html.Text(kNone) << "</td>";
    }
    html.Cell(Number(device.attempts), "n");
    // The outcome, time and station of the last attempt share one cell. It is red for every state
    // but burnt, like the state's own cell.
    html << "<td class=\"" << (device.burnt() ? "nw" : "nw failed") << "\">";
    html.Text(device.lastOutcome) << "<br>";
    html.Text(ShownTime(device.lastTime)) << " ";
    html.Text(device.lastStation) << "</td>";
    html.Cell(DeviceMarksText(device), "marks");
    html << "</tr>";
    // Safe between rows because the row is closed and the next has not begun.
    html.Cut();
  }
  html << "</tbody></table></section>";
}

// whole picks one of two shapes: nine columns that explain what went wrong, used for the attempts
// that did not succeed, or six for the successes without a serial number. The head and the rows
// each branch on it and have to be changed together.
void AttemptTable(Html& html, const std::vector<BurnRecord>& attempts, bool whole) {
  html << "<table class=\"data\">";
  if (whole) {
    html.Head({kAttemptTime, kReportStations, kColumnUser, kAttemptDevice, kColumnHexFile,
               kColumnOutcome, kColumnExitCode, kColumnToolOutput, kColumnNote});
  } else {
    html.Head({kAttemptTime, kReportStations, kColumnUser, kColumnHexFile, kDeviceSha12,
               kColumnParameterFile});
  }
  html << "<tbody>";
  for (const BurnRecord& attempt : attempts) {
    html << "<tr>";
    html.Cell(ShownTime(attempt.startTime), "time").Cell(attempt.computer, "nw");
    html.Cell(attempt.user, "nw");
    if (whole) {
      // Its serial number, GTIN and lot, each on one line.
      html << "<td class=\"mono\">";
      bool first = true;
      for (const std::string* part : {&attempt.serial, &attempt.gtin, &attempt.lot}) {
        // Empty parts are passed over together with their slash: an attempt with serial number S1,
        // no GTIN and lot LOT7 reads "S1 / LOT7".
        if (!part->empty()) {
          html << (first ? "" : " / ") << "<span class=\"nw\">";
          html.Text(*part) << "</span>";
          first = false;
        }
      }
      html << "</td>";
      // Here the whole path is shown, with the start of the SHA-256 behind it. If the two together
      // are too long, the cell is cut and the appendix has both.
      html.LongCell(attempt.hexPath + " (" + Prefix(attempt.sha256) + ")");
      html.Cell(attempt.outcome, "failed nw");
      // An attempt without an exit code gets an empty cell, so that it is not read as exit code 0.
      html.Cell(attempt.exitCode ? Number(*attempt.exitCode) : "", "n");
      html.LongCell(attempt.lastOutputLine).LongCell(attempt.note);
    } else {
      html.LongCell(platform::FileNameOf(attempt.hexPath)).Cell(Prefix(attempt.sha256), "mono");
      html.LongCell(platform::FileNameOf(attempt.parameterFile));
    }
    html << "</tr>";
    html.Cut();
  }
  html << "</tbody></table>";
}

// The texts cut in the tables, whole.
void Appendix(Html& html) {
  // No section at all when nothing was cut.
  if (html.appendix().empty()) {
    return;
  }
  html << "<section class=\"appendix\"><h2>";
  html.Text(kAppendix) << "</h2><ol>";
  // The list numbers its items from 1 in the order they were stored, and the cells refer to those
  // numbers. Skipping, sorting or merging entries here would make the references point to the
  // wrong text.
  for (const std::string& text : html.appendix()) {
    html << "<li class=\"mono\">";
    html.Text(text) << "</li>";
  }
  html << "</ol></section>";
}

// The lot as lots.csv has it: its target and state, and every line of it.
void LotSection(Html& html, const ProductionReport& report) {
  // Three cases: without a chosen lot the section is left out, a chosen lot that lots.csv does not
  // have gets one sentence, and otherwise its facts and lines follow.
  if (report.choice.lot.empty()) {
    return;
  }
  html << "<section><h2>";
  html.Text(kLotSection) << "</h2>";
  if (!report.lot) {
    html << "<p>";
    // This path returns early, so it closes the section itself.
    html.Text(kLotNotInLots) << "</p></section>";
    return;
  }
  const record::LotState& lot = *report.lot;
  html << "<table class=\"facts\">";
  Fact(html, kReportProduct, lot.gtin);
  Fact(html, kLotTarget, std::to_string(lot.target), "n");
  Fact(html, kLotState, lot.open ? kLotOpen : kLotClosed);
  // A lot without a HEX file of its own is shown as open to any.
  Fact(html, kLotHex, lot.hexSha256.empty() ? kReportAny : std::string_view(lot.hexSha256), "mono");
  html << "</table><table>";
  html.Head({kLotColumnTime, kLotColumnAction, kLotColumnWhat, kLotColumnComputer, kLotColumnUser,
             kLotColumnOperator})
      << "<tbody>";
  for (const LotHistoryLine& each : report.lotLines) {
    const record::LotLine& line = each.line;
    html << "<tr>";
    html.Cell(ShownTime(line.time));
    html.Cell(LotActionText(line.action));
    // headsHeld is true unless a release was found not to hold, so red appears only on such a
    // release.
    html.LongCell(LotLineWhatText(line), each.headsHeld ? "" : "failed");
    html.Cell(line.computer);
    html.Cell(line.user);
    html.Cell(line.operatorId);
    html << "</tr>";
  }
  html << "</tbody></table></section>\n";
}

// The review is signed on paper; the release, once signed into lots.csv, shows who, when and
// what it meant, and whether the record still holds what it released.
void SignOff(Html& html, const ProductionReport& report) {
  html << "<section class=\"signoff\"><h2>";
  html.Text(kSignOff) << "</h2><table>";
  html.Head({kSignOffMeaning, kSignOffName, kSignOffDate, kSignOffSignature}) << "<tbody>";
  html << "<tr>";
  // The review row is left blank for handwriting in every report, whatever lots.csv says.
  html.Cell(kSignOffReview) << "<td></td><td></td><td style=\"width:30%\"></td></tr>";
  // Points into the report's own lines, so it is good only while the report is. It is null when
  // the lot has no release, or no lot was chosen, and the approval row is then blank like the
  // review's.
  const LotHistoryLine* release = report.LastRelease();
  html << "<tr>";
  if (release == nullptr) {
    html.Cell(kSignOffApprove) << "<td></td><td></td><td style=\"width:30%\"></td></tr>";
  } else {
    const record::LotLine& line = release->line;
    html.Cell(std::string(kSignOffApprove) + "(" + line.meaning + ")");
    html.Cell(line.signer);
    html.Cell(ShownTime(line.time));
    html.Cell(ReleaseSignedText(line.user, line.computer));
    html << "</tr>";
  }
  html << "</tbody></table>";
  if (release != nullptr) {
    // Comes after the table is closed, since a paragraph cannot stand between rows. It tells
    // whether the station records still hold what the release noted.
    html << (release->headsHeld ? "<p class=\"ok\">" : "<p class=\"failed\">");
    html.Text(release->headsHeld ? kReleaseHeld : kReleaseNotHeld) << "</p>";
  }
  html << "</section>";
}

}  // namespace

// Appends text to html so that it can stand between tags or inside a quoted attribute. It works on
// the input one character at a time and never reads its own output, so an ampersand is escaped
// once: "a<b&c" becomes "a&lt;b&amp;c".
void AppendHtmlText(std::string_view text, std::string& html) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // In UTF-8 a byte below 0x80 is a whole character, so only these can be markup; longer
    // characters are handled further down.
    if (byte < 0x80) {
      switch (c) {
        case '&':
          html += "&amp;";
          break;
        case '<':
          html += "&lt;";
          break;
        case '>':
          html += "&gt;";
          break;
        case '"':
          html += "&quot;";
          break;
        case '\'':
          html += "&#39;";
          break;
        default:
          // A tab becomes a blank. Other control characters, line feeds included, become the
          // replacement character, so a text stays on one line and hidden bytes show.
          if (byte < 0x20 || byte == 0x7F) {
            html += c == '\t' ? std::string_view(" ") : kReplacement;
          } else {
            html += c;
          }
      }
      ++i;
      continue;
    }
    const size_t length = platform::Utf8CharacterLength(text.substr(i));
    // No character could be read here. One byte is replaced and reading resumes at the next, so a
    // damaged byte does not take the good text after it along.
    if (length == 0) {
      html += kReplacement;
      ++i;
      continue;
    }
    const std::string_view character = text.substr(i, length);
    // A mark that reorders text is replaced, not dropped, so that it shows where the text was
    // tampered with or garbled; all other characters are copied byte for byte.
    html += ReordersText(character) ? kReplacement : character;
    i += length;
  }
}

std::vector<std::string> ReportHtmlPieces(const ProductionReport& report) {
  Html html;
  html << "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  // The verdict is in the title too, so a browser tab or a printed page header carries it. The
  // choice contains the user's text and is therefore escaped.
  html.Text(std::string(kReportTitle) + (report.Verified() ? "" : std::string(kTitleNotVerified)) +
            ":" + ChoiceText(report.choice))
      << "</title><style>";
  // Written unescaped: browsers do not decode character references inside a style element, so
  // escaping the quotes in it would break the rules.
  html << kStyle << "</style></head><body>\n";
  Head(html, report);
  Figures(html, report);
  LotSection(html, report);
  html << "<section><h2>";
  html.Text(kReportPictures) << "</h2>";
  DayPicture(html, report);
  StationPicture(html, report);
  html << "</section>\n";
  Devices(html, report);
  // Left out when there are none, while the section on unsuccessful attempts always appears and
  // says so when it is empty.
  if (!report.successesWithoutSerial.empty()) {
    html << "<section><h2>";
    html.Text(WithoutSerialHeading(report.successesWithoutSerial.size())) << "</h2>";
    AttemptTable(html, report.successesWithoutSerial, false);
    html << "</section>";
  }
  html << "<section><h2>";
  html.Text(UnsuccessfulHeading(report.unsuccessful.size())) << "</h2>";
  if (report.unsuccessful.empty()) {
    html << "<p>";
    html.Text(kNoUnsuccessful) << "</p>";
  } else {
    AttemptTable(html, report.unsuccessful, true);
  }
  html << "</section>\n";
  // Must stay below the last AttemptTable: a cell cut after this point would refer to a number the
  // list does not have. SignOff cuts no cells, so it can follow.
  Appendix(html);
  SignOff(html, report);
  html << "</body></html>\n";
  // The move is required, since Pieces takes only a builder that is given up; html must not be
  // used after it.
  return std::move(html).Pieces();
}

std::string ReportHtml(const ProductionReport& report) {
  // Joining needs room for the whole page a second time. For a large report, the pieces can go
  // straight to the WriteReportFile that takes a list.
  return JoinedPieces(ReportHtmlPieces(report));
}

}  // namespace q73::report
