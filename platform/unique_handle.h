// The one owner of an OS handle: a file descriptor on POSIX, a HANDLE on Windows. Move-only;
// the handle is closed when its owner ends.
#pragma once

#include <cstdint>
#include <utility>

namespace q73::platform {

class UniqueHandle {
 public:
#ifdef _WIN32
  using Native = void*;
#else
  using Native = int;
#endif

  UniqueHandle() = default;
  explicit UniqueHandle(Native handle) : handle_(IsValid(handle) ? handle : kNone) {}
  ~UniqueHandle() {
    Reset();
  }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.Release();
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  explicit operator bool() const {
    return handle_ != kNone;
  }
  Native get() const {
    return handle_;
  }
  Native Release() {
    return std::exchange(handle_, kNone);
  }
  // Closes the handle now; true when there was none or it closed cleanly.
  bool Reset();

 private:
#ifdef _WIN32
  // Win32 calls fail with either null or INVALID_HANDLE_VALUE, depending on the call.
  static bool IsValid(Native handle) {
    return handle != nullptr && handle != reinterpret_cast<Native>(static_cast<std::intptr_t>(-1));
  }
  static constexpr Native kNone = nullptr;
#else
  static bool IsValid(Native handle) {
    return handle >= 0;
  }
  static constexpr Native kNone = -1;
#endif
  Native handle_ = kNone;
};

}  // namespace q73::platform
