// Where the minimised window draws its icon: centred, halves truncated toward zero.
#pragma once

namespace q73::app {

inline int CentredIconOffset(int clientExtent, int iconExtent) {
  return (clientExtent - iconExtent + 1) / 2;  // C++ division truncates toward zero.
}

}  // namespace q73::app
