// Follows a file that a program writes its output to, as it grows, and keeps its last
// line. The program writes to the file and not to a pipe of ours, so its writes succeed
// whatever becomes of us; we only read.
//
//   OutputFollower follower(path);   // reads on a thread of its own from now on
//   follower.LastLine();             // at any time, from any thread
//   follower.Finish();               // the program has ended: reads the rest, then stops
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/output_tail.h"

namespace q73::platform {

class OutputFollower {
 public:
  explicit OutputFollower(std::string path);
  // Stops reading; the file stays as it is.
  ~OutputFollower();
  OutputFollower(const OutputFollower&) = delete;
  OutputFollower& operator=(const OutputFollower&) = delete;

  void Finish();
  std::string LastLine() const { return tail_.LastLine(); }

 private:
  void Follow();
  void FollowFile();
  void Stop(bool& how);

  std::string path_;
  OutputTail tail_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool finishing_ = false;  // Read what is left, then stop.
  bool stopping_ = false;   // Stop now.
  std::thread thread_;
};

}  // namespace q73::platform
