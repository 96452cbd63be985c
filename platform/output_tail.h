// Keeps the last non-empty line of what a program writes, whatever it writes, in bounded
// memory. Fed by the thread that reads the program's output; read from any thread. A line ends
// at LF or at CR (a programmer that draws its progress over one line with CR ends with the line
// that says why). The line comes out as text of our own: valid UTF-8 (the program's bytes are
// read as UTF-8 when they are that, else in the system's ANSI code page), no control
// characters, at most about 2,000 bytes: of a longer line its end, where the reason is, after
// "…", cut between characters.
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

  static constexpr size_t kLongestLine = 2000;  // The start of a longer line is dropped.

 private:
  struct Line {
    std::string bytes;  // Its last bytes, when it is long.
    bool cut = false;   // Its start was dropped.
  };
  mutable std::mutex mutex_;
  Line current_;   // The line being written.
  Line lastLine_;  // The last complete non-empty line.
};

}  // namespace q73::platform
