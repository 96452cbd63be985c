#include "programming/flash_tool.h"

#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/windows_command_line.h"

namespace q73::programming {

std::string ComposeToolParameters(std::string_view hexPath) {
  std::string path(hexPath);
  if (path.find_first_of(" \t") != std::string::npos) {
    path = platform::QuoteWindowsArgument(path);
  }
  return "    program " + path + " -v  ";
}

std::optional<std::string> FindFlashTool(std::string_view executableDirectory,
                                         std::string_view searchPath) {
  auto candidateIn = [](std::string_view directory) -> std::optional<std::string> {
    std::string candidate(directory);
    if (candidate.empty() || !platform::IsAbsolutePath(candidate)) {
      return std::nullopt;  // Relative entries would resolve against the current directory.
    }
    if (candidate.back() != platform::kPathSeparator && candidate.back() != '/') {
      candidate.push_back(platform::kPathSeparator);
    }
    candidate += kFlashToolName;
    if (!platform::IsRunnableFile(candidate)) {
      return std::nullopt;
    }
    return candidate;
  };
  if (auto found = candidateIn(executableDirectory)) {
    return found;
  }
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(platform::kPathListSeparator, start);
    if (end == std::string_view::npos) {
      end = searchPath.size();
    }
    std::string_view entry = searchPath.substr(start, end - start);
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (auto found = candidateIn(entry)) {
      return found;
    }
    start = end + 1;
  }
  return std::nullopt;
}

BurnOutcome BurnHexFile(platform::ProcessRunner& runner, const std::optional<std::string>& toolPath,
                        std::string_view hexPath, std::chrono::milliseconds wait) {
  BurnOutcome outcome;
  if (!toolPath) {
    outcome.kind = BurnOutcome::Kind::kToolNotFound;
    return outcome;
  }
  outcome.toolPath = *toolPath;
  outcome.wait = wait;
  const platform::ProcessOutcome run =
      runner.Run({*toolPath, ComposeToolParameters(hexPath), wait});
  outcome.exitCode = run.exitCode;
  outcome.signal = run.signal;
  outcome.launchError = run.launchError;
  outcome.processId = run.processId;
  using State = platform::ProcessOutcome::State;
  switch (run.state) {
    case State::kNotStarted:
      outcome.kind = BurnOutcome::Kind::kLaunchFailed;
      break;
    case State::kExited:
      outcome.kind =
          run.exitCode == 0u ? BurnOutcome::Kind::kSucceeded : BurnOutcome::Kind::kToolFailed;
      break;
    case State::kStillRunning:
      outcome.kind = BurnOutcome::Kind::kStillRunning;
      break;
    case State::kKilledBySignal:
      outcome.kind = BurnOutcome::Kind::kKilled;
      break;
  }
  return outcome;
}

std::string BurnResultLine(const BurnOutcome& outcome, std::string_view hexPath) {
  if (outcome.succeeded()) {
    return std::string(kBurnFinished) + std::string(hexPath);
  }
  return std::string(kBurnFailed);
}

std::string DescribeBurnOutcome(const BurnOutcome& outcome) {
  switch (outcome.kind) {
    case BurnOutcome::Kind::kSucceeded:
      return "flashloader.exe 退出码 0";
    case BurnOutcome::Kind::kToolFailed:
      return "flashloader.exe 退出码 " + std::to_string(*outcome.exitCode);
    case BurnOutcome::Kind::kStillRunning:
      return "flashloader.exe 在 " + std::to_string(outcome.wait.count()) +
             " 毫秒后仍在运行,不再等待它结束";
    case BurnOutcome::Kind::kKilled:
      return "flashloader.exe 被信号 " + std::to_string(outcome.signal) + " 终止";
    case BurnOutcome::Kind::kToolNotFound:
      return "找不到 flashloader.exe:请放在本程序所在的文件夹或 PATH 中的文件夹里";
    case BurnOutcome::Kind::kLaunchFailed:
      return "无法启动 " + outcome.toolPath + ":" + platform::SystemErrorText(outcome.launchError);
  }
  return {};
}

}  // namespace q73::programming
