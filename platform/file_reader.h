// Reads a file as bytes. Others may read, write or delete it meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace q73::platform {

class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // False when the path is missing, unreadable or a directory.
  bool Open(const std::string& path);

  // Bytes read into buffer; 0 at the end of the file; -1 on a read error.
  std::ptrdiff_t Read(void* buffer, size_t size);

  void Close();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace q73::platform
