#include "record/record_snapshot.h"

#include <optional>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "record/line_reader.h"
#include "record/record_file.h"

namespace q73::record {

namespace {

// Calls visit with each line (without its line end) that ends within the first size bytes of
// the file; a last line without its end is one being written, and is left. False when a read
// failed.
bool ForEachLineWithin(const platform::UniqueHandle& file, std::uint64_t size,
                       const std::function<void(std::string_view)>& visit) {
  ForwardLines lines(file, 0, size);
  while (const std::optional<FileLine> line = lines.Next()) {
    if (line->ended) {
      visit(line->text);
    }
  }
  return !lines.failed();
}

}  // namespace

RecordSnapshot ReadRecordSnapshot(const std::string& recordPath,
                                  const std::function<bool(std::string_view line)>& wanted,
                                  const std::function<void(const BurnRecord&)>& visit) {
  RecordSnapshot snapshot;
  snapshot.path = recordPath;
  std::optional<BurnRecord> held;  // Read; its attempt's end may follow.
  BurnRecord record;
  auto take = [&](std::string_view line) {
    if (!wanted(line) || ReadRecordLine(line, record) != LineKind::kRecord) {
      return;
    }
    if (held && !EndsTimeOut(*held, record)) {
      visit(*held);
    }
    held = record;
  };
  auto read = [&](const std::string& path, const std::function<void(std::string_view)>& each) {
    const platform::UniqueHandle file = platform::OpenForReading(path);
    if (!file) {
      if (platform::IsExistingFile(path)) {
        snapshot.error = path + "(" + platform::SystemErrorText(platform::LastSystemError()) + ")";
      }
      return false;
    }
    const std::optional<std::uint64_t> size = platform::FileSize(file);
    if (!size || !ForEachLineWithin(file, *size, each)) {
      snapshot.error = path + "(" + platform::SystemErrorText(platform::LastSystemError()) + ")";
      return false;
    }
    return true;
  };

  ChainChecker checker("");
  bool checking = true;
  snapshot.recordThere = platform::IsExistingFile(recordPath);
  const bool recordRead = read(recordPath, [&](std::string_view line) {
    ++snapshot.lines;
    // Past a break the chain says nothing more; the lines still go into the report.
    checking = checking && checker.AddLine(line);
    take(line);
  });
  snapshot.check = checker.check();
  snapshot.check.opened = recordRead;
  if (!recordRead) {
    snapshot.check.why = snapshot.error;
  }
  read(PendingPath(recordPath), [&](std::string_view line) {
    BurnRecord pending;
    if (ReadRecordLine(line, pending) == LineKind::kRecord) {
      ++snapshot.pendingLines;
    }
    take(line);
  });
  if (held) {
    visit(*held);
  }
  return snapshot;
}

}  // namespace q73::record
