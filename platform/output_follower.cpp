#include "platform/output_follower.h"

#include <chrono>

#include "platform/file_system.h"

namespace q73::platform {

namespace {

// How often the file is looked at while the program runs.
constexpr std::chrono::milliseconds kPollInterval{100};

}  // namespace

OutputFollower::OutputFollower(std::string path)
    : path_(std::move(path)), thread_([this] { Follow(); }) {}

OutputFollower::~OutputFollower() {
  Stop(stopping_);
}

void OutputFollower::Finish() {
  Stop(finishing_);
}

void OutputFollower::Stop(bool& how) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    how = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) {  // Only the owner calls this, so nobody joins meanwhile.
    thread_.join();
  }
}

void OutputFollower::Follow() {
  try {
    FollowFile();
  } catch (...) {
    // Nothing here may end the program: the tool's last line is only a help to the user.
  }
}

void OutputFollower::FollowFile() {
  const UniqueHandle file = OpenForReading(path_);
  char buffer[4096];
  for (;;) {
    bool last = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (stopping_) {
        break;
      }
      last = finishing_;
    }
    // Everything there is now; after the program's end, that is all of it.
    for (std::ptrdiff_t count = 0; file && (count = ReadSome(file, buffer, sizeof buffer)) > 0;) {
      tail_.Add(std::string_view(buffer, static_cast<size_t>(count)));
    }
    if (last) {
      break;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kPollInterval, [this] { return stopping_ || finishing_; });
  }
}

}  // namespace q73::platform
