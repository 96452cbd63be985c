// A file that several processes append to: opened for reading and appending, made when
// missing, and held under an exclusive lock of ours until the object ends. What is in the
// file is never rewritten; only what an append of ours left half-way, or a line at the end
// that a power cut tore, is cut off again. Readers are not locked out: the lock is a mark
// beyond any real end of file, not a lock on the bytes.
//
//   LockedFile record = LockedFile::Open(path);
//   if (!record.ok()) ... record.heldElsewhere(): another program keeps it from us
//   record.Append(bytes) && record.Flush()
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/unique_handle.h"

namespace q73::platform {

class LockedFile {
 public:
  enum class IfMissing { kCreate, kFail };
  enum class IfLocked { kWait, kGiveUp };
  // Opens path and takes the lock, waiting for it unless told to give up. Once it holds the
  // lock, path still names the file it holds: a file replaced meanwhile (as a record whose
  // header is renewed) is opened again.
  static LockedFile Open(const std::string& path, IfMissing ifMissing = IfMissing::kCreate,
                         IfLocked ifLocked = IfLocked::kWait);

  LockedFile(LockedFile&&) noexcept = default;
  LockedFile& operator=(LockedFile&&) noexcept = default;
  ~LockedFile();

  bool ok() const { return static_cast<bool>(file_); }
  // Not opened because another program has the file open in a way that keeps writers out,
  // as a spreadsheet program does (Windows).
  bool heldElsewhere() const { return heldElsewhere_; }
  // Not opened because another LockedFile holds the lock, and we were told not to wait.
  bool lockedElsewhere() const { return lockedElsewhere_; }
  // The OS error code of the last failure.
  unsigned long error() const { return error_; }
  // The open file, for reading it.
  const UniqueHandle& handle() const { return file_; }

  std::optional<std::uint64_t> Size();
  // The last byte of the file, or nothing when it is empty or cannot be read.
  std::optional<char> LastByte();
  // size bytes from offset; fewer at the end of the file; nothing when it cannot be read.
  std::optional<std::string> ReadAt(std::uint64_t offset, size_t size);
  // The whole file, or nothing when it cannot be read.
  std::optional<std::string> ReadAll();
  // All of bytes at the end, or none: a write that stops half-way (a full disk) is cut back to
  // the size the file had before. The file stays open and locked after a failure.
  bool Append(std::string_view bytes);
  // Until this returns true, what was appended may still be lost with the power.
  bool Flush();
  // Appends bytes and flushes them to disk; when either fails, the file is cut back to the
  // size it had before, so that nothing of them stays.
  bool AppendFlushed(std::string_view bytes);
  // Cuts the file back to size bytes and flushes that to disk.
  bool Truncate(std::uint64_t size);
  // Its size and time of change as our last append left them (on Windows every append goes
  // through a handle of its own that is closed at once, so that no later close changes them).
  std::optional<FileStamp> Stamp() const { return StampOf(file_); }

 private:
  LockedFile() = default;
  // The file is closed and the lock let go: it was never ours.
  bool Fail();
  // The last operation failed; the file stays ours.
  bool Failed();
  // All of bytes written at the end, or false.
  bool WriteAtEnd(std::string_view bytes);
  // One attempt: the file opened and locked, whatever it is now.
  static LockedFile OpenOnce(const std::string& path, IfMissing ifMissing, IfLocked ifLocked);

  UniqueHandle file_;
  bool heldElsewhere_ = false;
  bool lockedElsewhere_ = false;
  unsigned long error_ = 0;
};

}  // namespace q73::platform
