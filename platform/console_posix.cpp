/*
 * Sends text through ConsoleText to the C streams and flushes after each write; a failure on
 * stdout sets a flag that is not cleared again, one on stderr is ignored.
 */
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/console.h"

namespace q73::platform {

namespace {

std::atomic<bool> outputFailed{false};

bool Write(std::FILE* to, std::string_view text) {
  const std::string shown = ConsoleText(text);
  const bool written = std::fwrite(shown.data(), 1, shown.size(), to) == shown.size();
  // The flush stands first so that it runs even after a short write; buffered bytes may fail only
  // here.
  return std::fflush(to) == 0 && written;
}

}  // namespace

void WriteOut(std::string_view text) {
  if (!Write(stdout, text)) {
    outputFailed = true;
  }
}

void WriteError(std::string_view text) {
  Write(stderr, text);
}

void RewriteErrorLine(std::string_view text) {
  // Written directly, since ConsoleText would turn the escape into U+FFFD.
  std::fputs("\r\x1B[K", stderr);  // Back to the line's start, and the line cleared.
  Write(stderr, text);
}

bool ErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

bool OutputFailed() {
  return outputFailed;
}

}  // namespace q73::platform
