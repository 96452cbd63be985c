/*
 * Carries out the file operations with POSIX calls. A file is replaced by way of a new one:
 * CreateFileBeside makes it, WriteAll and FlushToDisk fill and secure it, and MoveIntoPlace
 * renames it over the old. HoldForReading and MoveIntoPlace meet in flock on the old file, shared
 * for the holder and exclusive for the replacer; such locks bind just those who ask for them.
 * Reasons for failure travel in errno, so some steps save it or set it last.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace q73::platform {

namespace {

// The mode a plain new file would get, or that of the file being replaced.
mode_t ModeForNewFile(const std::string& path) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) {
    // Keeps the permission, set-id and sticky bits and drops the file type.
    return existing.st_mode & 07777;
  }
  // The mask can be read only by setting another, so the old one is put back at once. A mask of
  // 022 gives 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A new name is stored in the folder, not in the file, so the folder is synced too; otherwise a
// power loss could undo the rename.
void SyncDirectoryOf(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  const char* name = directory.empty() ? "." : directory.c_str();
  UniqueHandle folder(open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) {
    fsync(folder.get());  // Best effort: the rename itself has already succeeded.
  }
}

// Inode numbers repeat from one file system to the next, so the device must match as well.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

UniqueHandle HoldForReading(const std::string& path) {
  // A writer that is replacing the file holds an exclusive lock on the old one for a moment;
  // once we hold ours, the name must still lead to the file we have open.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Opened afresh on each try, because the name may lead to a new file by now; the descriptor of
    // the last try closes with its scope, and its lock goes with it.
    UniqueHandle file = OpenForReading(path);
    if (!file) {
      return file;
    }
    // Does not wait in the lock: with 100 tries and 20 ms between them, a file that stays locked
    // is given up after about two seconds.
    if (flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // A lock on a file that has just been replaced would hold one that no longer has this name, so
    // the next try starts over.
    if (NamesSameFile(file, path)) {
      return file;
    }
  }
  // Tells the caller that the file was busy, whatever the last call left in errno.
  errno = EWOULDBLOCK;
  return {};
}

bool Rewind(const UniqueHandle& file) {
  return lseek(file.get(), 0, SEEK_SET) == 0;
}

UniqueHandle OpenForReading(const std::string& path) {
  UniqueHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!file || fstat(file.get(), &info) != 0) {
    return {};
  }
  if (S_ISDIR(info.st_mode)) {
    // Closed first, since closing may change errno, which must say EISDIR in the end.
    file.Reset();
    errno = EISDIR;
    return {};
  }
  return file;
}

std::ptrdiff_t ReadSome(const UniqueHandle& file, void* buffer, size_t size) {
  for (;;) {
    const ssize_t count = read(file.get(), buffer, size);
    if (count >= 0 || errno != EINTR) {
      return count;
    }
  }
}

std::ptrdiff_t ReadAt(const UniqueHandle& file, std::uint64_t offset, void* buffer, size_t size) {
  for (;;) {
    // pread leaves the reading position alone, so ReadSome goes on where it stood.
    const ssize_t count = pread(file.get(), buffer, size, static_cast<off_t>(offset));
    if (count >= 0 || errno != EINTR) {
      return count;
    }
  }
}

std::optional<std::uint64_t> FileSize(const UniqueHandle& file) {
  struct stat info {};
  if (fstat(file.get(), &info) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. The overload for open
  // files counts alike, so their stamps can be compared.
  return FileStamp{
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<FileStamp> StampOf(const UniqueHandle& file) {
  struct stat info {};
  if (!file || fstat(file.get(), &info) != 0) {
    return std::nullopt;
  }
  return FileStamp{
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) {
    return names;
  }
  while (const dirent* entry = readdir(directory)) {
    struct stat info {};
    const std::string name = entry->d_name;
    const std::string path = folder + (folder.ends_with('/') ? "" : "/") + name;
    // stat follows links, so a link to a regular file is listed too; "." and ".." are folders and
    // drop out. An entry that vanished meanwhile is skipped.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      names.push_back(name);
    }
  }
  closedir(directory);
  return names;
}

std::optional<NewFile> CreateFileBeside(const std::string& path) {
  std::string pattern = path + ".tmp-XXXXXX";
  // mkostemp writes the name it chose over the X's, so it needs a buffer of its own that ends in a
  // null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  UniqueHandle file(mkostemp(name.data(), O_CLOEXEC));
  if (!file) {
    return std::nullopt;
  }
  fchmod(file.get(), ModeForNewFile(path));  // mkostemp makes it 0600.
  return NewFile{std::move(file), name.data()};
}

bool WriteAll(const UniqueHandle& file, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t count = write(file.get(), bytes, size);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // write may take fewer bytes than it was given; the next round goes on with the rest.
    bytes += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

bool FlushToDisk(const UniqueHandle& file) {
  return fsync(file.get()) == 0;
}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  // The file being replaced is locked against new holds until the new one is in place.
  const UniqueHandle replaced(open(to.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  // Just a lock held elsewhere refuses the move. A target that is missing or cannot be opened has
  // no lock to respect, and the rename itself decides.
  if (replaced && flock(replaced.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return false;  // Held for a burn.
  }
  return MoveOver(from, to);
}

bool MoveOver(const std::string& from, const std::string& to) {
  // rename swaps the name in one step, but only within one file system, which a file from
  // CreateFileBeside fits.
  if (rename(from.c_str(), to.c_str()) != 0) {
    return false;
  }
  SyncDirectoryOf(to);
  return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
  // link + unlink: a name that exists is never replaced.
  if (link(from.c_str(), to.c_str()) != 0) {
    return false;
  }
  // If the old name cannot go, the new one is taken back so that the file does not keep both;
  // errno still tells of the first failure.
  if (unlink(from.c_str()) != 0) {
    const int error = errno;
    unlink(to.c_str());
    errno = error;
    return false;
  }
  SyncDirectoryOf(to);
  return true;
}

bool NamesSameFile(const UniqueHandle& file, const std::string& path) {
  struct stat open {
  }, named{};
  // fstat looks at the open file, stat at whatever has the name now; a missing path gives false.
  return fstat(file.get(), &open) == 0 && stat(path.c_str(), &named) == 0 && SameFile(open, named);
}

void RemoveFile(const std::string& path) {
  unlink(path.c_str());
}

}  // namespace q73::platform
