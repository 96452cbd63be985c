// The burn record's line reader: any line reads as a record, a header, a blank or an
// unreadable line; a record written again is one physical line that reads back the same,
// its line ends turned into blanks and its other control characters shown as U+FFFD, with the
// chain it was given and the body it was made of.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "record/record_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace q73::record;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    BurnRecord record;
    if (ReadRecordLine(line, record) == LineKind::kRecord) {
      const std::string body = RecordLineBody(record);
      const std::string written = ChainedLine(body, kChainStart);
      FUZZ_CHECK(written.size() >= 2 && written.find_first_of("\r\n") == written.size() - 2);
      // The chain covers exactly the body it was made from.
      FUZZ_CHECK(LineBody(written.substr(0, written.size() - 2)) ==
                 std::optional<std::string_view>(body));
      BurnRecord again;
      FUZZ_CHECK(ReadRecordLine(written.substr(0, written.size() - 2), again) == LineKind::kRecord);
      FUZZ_CHECK(again.chain == kChainStart);
      for (const RecordColumn& column : RecordColumns()) {
        if (&column == &RecordColumns().back()) {
          break;  // The chain: written as given.
        }
        // Line ends written as blanks, other control characters but a tab as U+FFFD.
        std::string expected;
        for (const char c : column.get(record)) {
          const auto byte = static_cast<unsigned char>(c);
          if (c == '\r' || c == '\n') {
            expected += ' ';
          } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            expected += "\xEF\xBF\xBD";
          } else {
            expected += c;
          }
        }
        FUZZ_CHECK(column.get(again) == expected);
      }
      FUZZ_CHECK(StartSeconds(record.startTime).has_value());
    }
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return 0;
}
