// The About box (dialog 100): the application icon, name, version and year. Its OK
// button, Enter, Escape and the close box end it.
#pragma once

#include "app/resource.h"
#include "platform/window_platform.h"

namespace q73::app {

class CAboutDlg {
 public:
  explicit CAboutDlg(platform::WindowPlatform& owner) : owner_(owner) {}
  int DoModal() { return owner_.RunModalDialog(IDD_ABOUTBOX); }

 private:
  platform::WindowPlatform& owner_;
};

}  // namespace q73::app
