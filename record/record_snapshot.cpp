#include "record/record_snapshot.h"

#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "record/record_file.h"

namespace q73::record {

namespace {

constexpr size_t kBlock = 1024 * 1024;

// Calls visit with each line (without its line end) that ends within the first size bytes of
// the file; a last line without its end is one being written, and is left. False when a read
// failed.
bool ForEachLineWithin(const platform::UniqueHandle& file, std::uint64_t size,
                       const std::function<void(std::string_view)>& visit) {
  std::string buffer;
  std::uint64_t read = 0;
  std::vector<char> block(kBlock);
  while (read < size) {
    const size_t want = static_cast<size_t>(std::min<std::uint64_t>(kBlock, size - read));
    const std::ptrdiff_t got = platform::ReadSome(file, block.data(), want);
    if (got <= 0) {
      return false;  // The file was cut meanwhile, or could not be read.
    }
    read += static_cast<std::uint64_t>(got);
    buffer.append(block.data(), static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n', start)) {
      std::string_view line(buffer.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      visit(line);
      start = end + 1;
    }
    buffer.erase(0, start);
  }
  return true;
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
