#include "record/line_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/file_system.h"

namespace q73::record {

namespace {

constexpr size_t kBlock = 64 * 1024;

std::uint64_t EndOf(const platform::UniqueHandle& file, std::optional<std::uint64_t> end,
                    bool& failed) {
  if (end) {
    return *end;
  }
  const std::optional<std::uint64_t> size = platform::FileSize(file);
  failed = !size;
  return size.value_or(0);
}

}  // namespace

ForwardLines::ForwardLines(const platform::UniqueHandle& file, std::uint64_t from,
                           std::optional<std::uint64_t> to)
    : file_(file), next_(from), bufferStart_(from), lineStart_(from) {
  to_ = EndOf(file, to, failed_);
}

std::optional<FileLine> ForwardLines::Next() {
  for (;;) {
    if (searched_ < buffer_.size()) {
      const void* found = std::memchr(buffer_.data() + searched_, '\n', buffer_.size() - searched_);
      if (found != nullptr) {
        const size_t end = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
        // Too long also when its end came in the block that took it past the longest.
        const bool tooLong = overlong_ || end - position_ > kLongestLine;
        const FileLine line{lineStart_,
                            tooLong ? std::string_view()
                                    : std::string_view(buffer_).substr(position_, end - position_),
                            true, tooLong};
        position_ = searched_ = end + 1;
        lineStart_ = bufferStart_ + position_;
        overlong_ = false;
        return line;
      }
      searched_ = buffer_.size();
    }
    // A line longer than any of ours: none of its bytes is kept, whatever its length.
    overlong_ = overlong_ || buffer_.size() - position_ > kLongestLine;
    if (overlong_) {
      bufferStart_ += buffer_.size();
      buffer_.clear();
      position_ = searched_ = 0;
    }
    if (next_ >= to_ || failed_) {
      if ((position_ == buffer_.size() && !overlong_) || failed_) {
        return std::nullopt;
      }
      const FileLine line{
          lineStart_, overlong_ ? std::string_view() : std::string_view(buffer_).substr(position_),
          false, overlong_};
      position_ = searched_ = buffer_.size();
      lineStart_ = bufferStart_ + position_;
      overlong_ = false;
      return line;
    }
    // The lines given go once they are at least as many bytes as the line begun: no byte is
    // moved more often than once.
    if (position_ > 0 && position_ >= buffer_.size() - position_) {
      buffer_.erase(0, position_);
      bufferStart_ += position_;
      searched_ -= position_;
      position_ = 0;
    }
    const size_t length = static_cast<size_t>(std::min<std::uint64_t>(kBlock, to_ - next_));
    const size_t had = buffer_.size();
    buffer_.resize(had + length);
    const std::ptrdiff_t count = platform::ReadAt(file_, next_, buffer_.data() + had, length);
    failed_ = count < 0;
    buffer_.resize(had + static_cast<size_t>(std::max<std::ptrdiff_t>(count, 0)));
    if (count == 0) {
      to_ = next_;  // The file is shorter now than it was.
    }
    next_ += static_cast<std::uint64_t>(std::max<std::ptrdiff_t>(count, 0));
  }
}

BackwardLines::BackwardLines(const platform::UniqueHandle& file, std::optional<std::uint64_t> end)
    : file_(file) {
  readFrom_ = lineEnd_ = EndOf(file, end, failed_);
}

char BackwardLines::At(std::uint64_t offset) const {
  for (const Block& block : blocks_) {
    if (offset >= block.start && offset - block.start < block.bytes.size()) {
      return block.bytes[static_cast<size_t>(offset - block.start)];
    }
  }
  return '\0';
}

bool BackwardLines::ReadBlockBefore() {
  const size_t length = static_cast<size_t>(std::min<std::uint64_t>(kBlock, readFrom_));
  std::optional<std::string> bytes = platform::ReadBytesAt(file_, readFrom_ - length, length);
  if (!bytes || bytes->size() != length) {
    failed_ = true;
    return false;
  }
  readFrom_ -= length;
  blocks_.push_front({readFrom_, std::move(*bytes)});
  return true;
}

std::optional<FileLine> BackwardLines::Next() {
  if (done_ || failed_) {
    return std::nullopt;
  }
  bool ended = true;  // By the LF found before the line given last.
  if (lastLine_) {
    lastLine_ = false;
    if (lineEnd_ == 0) {
      done_ = true;  // An empty file has no line.
      return std::nullopt;
    }
    if (readFrom_ >= lineEnd_ && !ReadBlockBefore()) {
      return std::nullopt;
    }
    ended = At(lineEnd_ - 1) == '\n';
    lineEnd_ -= ended ? 1 : 0;
  }
  // The LF before the line: first in the blocks read, back from the line's end, then in each
  // block read before them, which only it needs to be looked through.
  std::optional<std::uint64_t> lineFeed;
  for (auto block = blocks_.rbegin(); block != blocks_.rend() && !lineFeed; ++block) {
    if (block->start >= lineEnd_) {
      continue;
    }
    const size_t length =
        static_cast<size_t>(std::min<std::uint64_t>(lineEnd_ - block->start, block->bytes.size()));
    if (const size_t found = std::string_view(block->bytes).substr(0, length).rfind('\n');
        found != std::string_view::npos) {
      lineFeed = block->start + found;
    }
  }
  bool overlong = false;
  while (!lineFeed && readFrom_ > 0) {
    if (!ReadBlockBefore()) {
      return std::nullopt;
    }
    if (lineEnd_ - readFrom_ > kLongestLine) {
      overlong = true;  // None of its bytes is wanted: only the block read last is kept.
      blocks_.erase(blocks_.begin() + 1, blocks_.end());
    }
    const Block& block = blocks_.front();
    if (const size_t found = block.bytes.rfind('\n'); found != std::string::npos) {
      lineFeed = block.start + found;
    }
  }
  const std::uint64_t lineStart = lineFeed ? *lineFeed + 1 : 0;
  overlong = overlong || lineEnd_ - lineStart > kLongestLine;
  line_.clear();
  line_.reserve(overlong ? 0 : static_cast<size_t>(lineEnd_ - lineStart));
  for (auto block = blocks_.begin(); !overlong && block != blocks_.end(); ++block) {
    const std::uint64_t from = std::max(block->start, lineStart);
    const std::uint64_t to = std::min<std::uint64_t>(block->start + block->bytes.size(), lineEnd_);
    if (from < to) {
      line_.append(block->bytes, static_cast<size_t>(from - block->start),
                   static_cast<size_t>(to - from));
    }
  }
  // What lies after the LF has been given.
  const std::uint64_t nextEnd = lineFeed.value_or(0);
  while (!blocks_.empty() && blocks_.back().start >= nextEnd) {
    blocks_.pop_back();
  }
  done_ = !lineFeed;
  lineEnd_ = nextEnd;
  return FileLine{lineStart, line_, ended, overlong};
}

LinesRead ForEachLineForward(const platform::UniqueHandle& file, std::uint64_t from,
                             const std::function<bool(const FileLine&)>& visit) {
  ForwardLines lines(file, from);
  while (const std::optional<FileLine> line = lines.Next()) {
    if (!visit(*line)) {
      return LinesRead::kStopped;
    }
  }
  return lines.failed() ? LinesRead::kReadFailed : LinesRead::kToTheEnd;
}

LinesRead ForEachLineBackward(const platform::UniqueHandle& file,
                              const std::function<bool(const FileLine&)>& visit) {
  BackwardLines lines(file);
  while (const std::optional<FileLine> line = lines.Next()) {
    if (!visit(*line)) {
      return LinesRead::kStopped;
    }
  }
  return lines.failed() ? LinesRead::kReadFailed : LinesRead::kToTheEnd;
}

}  // namespace q73::record
