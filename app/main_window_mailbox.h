// Inside the main window's logic: the way back from its worker threads to the window's thread,
// and the running of work on a worker thread. For the files that make up MainWindow only.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "app/texts.h"
#include "programming/texts.h"

namespace q73::app {

// The way back from the worker threads to the window's thread. Once the window closes it
// takes nothing more, so a late thread never touches a window that is gone.
class MainWindow::Mailbox : public std::enable_shared_from_this<Mailbox> {
 public:
  Mailbox(MainWindow& window, MainWindowView& view) : window_(&window), view_(&view) {}

  // From any thread: runs task with the window on the window's thread, if it is still open.
  void Post(std::function<void(MainWindow&)> task) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (view_ == nullptr) {
      return;
    }
    view_->Post([this, keep = shared_from_this(), task = std::move(task)] {
      // The window's thread is the only one that closes the mailbox, so no lock here.
      if (window_ != nullptr) {
        task(*window_);
      }
    });
  }

  // On the window's thread, as the window ends.
  void Close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    window_ = nullptr;
    view_ = nullptr;
  }

 private:
  std::mutex mutex_;
  MainWindow* window_;
  MainWindowView* view_;
};

template <typename Result>
void MainWindow::RunInBackground(std::function<Result()> work,
                                 std::function<void(MainWindow&, Result)> done) {
  if (worker_.joinable()) {
    worker_.join();  // The last work has ended: its thread posted that as its last act.
  }
  worker_ = std::thread([mailbox = mailbox_, work = std::move(work), done = std::move(done)] {
    std::shared_ptr<Result> result;
    std::string failedInside;
    try {
      result = std::make_shared<Result>(work());
    } catch (const std::exception& error) {
      failedInside = error.what();
    } catch (...) {
      failedInside = programming::kUnknownError;
    }
    // Whatever escaped the work: the window still learns that it ended, and why.
    mailbox->Post([result, failedInside, done](MainWindow& window) {
      if (result) {
        done(window, std::move(*result));
        return;
      }
      window.BecomeIdle();
      window.view_.ShowWorking(false);
      window.Tell(std::string(kErrorOccurred) + ":" + failedInside, "", MessageIcon::kError);
    });
  });
}

}  // namespace q73::app
