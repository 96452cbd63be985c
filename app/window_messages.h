// The window messages and notification codes the main window handles, with Win32's values,
// so the command table reads the same on every platform.
#pragma once

#include <cstdint>

namespace q73::app {

inline constexpr unsigned kWmPaint = 0x000F;
inline constexpr unsigned kWmQueryDragIcon = 0x0037;
inline constexpr unsigned kWmCommand = 0x0111;
inline constexpr unsigned kWmSysCommand = 0x0112;

inline constexpr unsigned kBnClicked = 0;
inline constexpr unsigned kLbnSelChange = 1;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct WindowMessage {
  unsigned message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

inline WindowMessage CommandMessage(unsigned code, unsigned id) {
  return {kWmCommand, (static_cast<std::uintptr_t>(code) << 16) | (id & 0xFFFF), 0};
}

}  // namespace q73::app
