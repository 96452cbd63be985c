// Keeps the last non-empty line of what a program writes, whatever it writes, in bounded
// memory. Fed by the thread that reads the program's output; read from any thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace q73::platform {

class OutputTail {
 public:
  void Add(std::string_view bytes);
  // The output has ended: the program closed it or the reading failed.
  void End();
  // Waits at most `milliseconds` for the end, so that a program's last words are in.
  void WaitForEnd(int milliseconds);
  // The last non-empty line so far, the unfinished one included, without its line end.
  std::string LastLine() const;

 private:
  static constexpr size_t kLongestLine = 2000;  // The rest of a longer line is dropped.

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool atEnd_ = false;
  std::string current_;   // The line being written.
  std::string lastLine_;  // The last complete non-empty line.
};

}  // namespace q73::platform
