// The system's SHA-256, one digest at a time; sha256.cpp reads the file through it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace q73::platform {

class Sha256Engine {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256Engine();
  ~Sha256Engine();
  Sha256Engine(const Sha256Engine&) = delete;
  Sha256Engine& operator=(const Sha256Engine&) = delete;

  // False once anything has failed, from the start on.
  bool Update(std::string_view bytes);
  std::optional<Digest> Finish();
  // The digest as 64 lower-case hex digits.
  std::optional<std::string> FinishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace q73::platform
