// The application: starts the platform, runs the main window modally, and ends when it
// closes. There is no other window and no message loop of its own.
#pragma once

#include <windows.h>

namespace q73::app {

class CQ73FitApp {
 public:
  explicit CQ73FitApp(HINSTANCE instance) : instance_(instance) {}
  // Runs the whole program; FALSE, as there is no message loop to enter afterwards.
  BOOL InitInstance();

 private:
  HINSTANCE instance_;
};

}  // namespace q73::app
