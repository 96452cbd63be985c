// The few file operations the readers and writers are built from. Paths are UTF-8. After a
// failure, LastSystemError() tells why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace q73::platform {

// Open for reading while others may read, write or delete the file. Nothing when the path
// is missing, unreadable or a directory.
UniqueHandle OpenForReading(const std::string& path);

// Opens path for reading and holds it: until the handle closes, nobody may change, replace
// or remove the file. On Windows nobody may open it for writing or deleting; on POSIX, which
// cannot forbid that, a shared lock keeps out MoveIntoPlace, the way our own writers replace
// a file. Others may still read it. Nothing when it cannot be opened or held.
UniqueHandle HoldForReading(const std::string& path);

// Back to the start of a file open for reading.
bool Rewind(const UniqueHandle& file);

// Bytes read into buffer; 0 at the end of the file; -1 on a read error.
std::ptrdiff_t ReadSome(const UniqueHandle& file, void* buffer, size_t size);
// What the file holds from where reading stands, up to its end, a read error or about limit
// bytes, whichever comes first.
std::string ReadUpTo(const UniqueHandle& file, size_t limit);
// The same from a place in the file, wherever reading stands.
std::ptrdiff_t ReadAt(const UniqueHandle& file, std::uint64_t offset, void* buffer, size_t size);
// size bytes from offset, fewer at the end of the file; nothing on a read error.
std::optional<std::string> ReadBytesAt(const UniqueHandle& file, std::uint64_t offset, size_t size);
std::optional<std::uint64_t> FileSize(const UniqueHandle& file);

// What tells one version of a file from another without reading it.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // In the system's own units.
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::string& path);
// The same of a file that is open: on Windows as the file stands now, while no handle that
// wrote to it is still open (the system may set the time again when such a handle closes).
std::optional<FileStamp> StampOf(const UniqueHandle& file);

// The names of the files (not folders) in folder, in no particular order.
std::vector<std::string> FilesIn(const std::string& folder);

struct NewFile {
  UniqueHandle handle;
  std::string path;
};
// A new file beside path under a name no other writer uses, open for writing.
std::optional<NewFile> CreateFileBeside(const std::string& path);

// Whether path still names the file that is open as file (not another one put in its place,
// and not gone).
bool NamesSameFile(const UniqueHandle& file, const std::string& path);

bool WriteAll(const UniqueHandle& file, const void* data, size_t size);
// Until this returns true, the bytes may still be lost with the power.
bool FlushToDisk(const UniqueHandle& file);
// Puts from in place of to in one step: readers see the old file or the new one. Refused
// with FileHeldError() while HoldForReading holds to.
bool MoveIntoPlace(const std::string& from, const std::string& to);
// The same for a file that nobody holds for a burn, whatever locks are on it (a LockedFile of
// our own, say); on Windows every handle open on to must share deleting.
bool MoveOver(const std::string& from, const std::string& to);
// Gives the file a new name in the same folder; false when it cannot (held open elsewhere
// without delete sharing, on Windows) or when to exists.
bool RenameFile(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);

}  // namespace q73::platform
