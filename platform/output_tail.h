// Keeps the last non-empty line of what a program writes, whatever it writes, in bounded
// memory. Fed by the thread that reads the program's output; read from any thread. The line
// comes out as text of our own: valid UTF-8 (the program's bytes are read as UTF-8 when they
// are that, else in the system's ANSI code page), no control characters, at most about 2,000
// bytes, cut between characters.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace q73::platform {

class OutputTail {
 public:
  void Add(std::string_view bytes);
  // The last non-empty line so far, the unfinished one included, without its line end.
  std::string LastLine() const;

  static constexpr size_t kLongestLine = 2000;  // The rest of a longer line is dropped.

 private:
  mutable std::mutex mutex_;
  std::string current_;   // The line being written.
  std::string lastLine_;  // The last complete non-empty line.
};

}  // namespace q73::platform
