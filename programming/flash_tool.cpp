/*
 * Locates the flash tool, runs it on a HEX file and turns the result into log and message text.
 * FindFlashTool yields a search result that BurnHexFile consumes; its folder list is copied into
 * the BurnOutcome before anything can fail, so that MissingToolMessage can show it. BurnHexFile
 * then launches the tool, waits in steps while calling the BurnWatch hooks, and sets the final
 * kind once the process has ended. The text functions work from the values passed in and touch no
 * process.
 */
#include "programming/flash_tool.h"

#include <algorithm>
#include <thread>

#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/windows_command_line.h"

namespace q73::programming {

namespace {

const std::string kTool(kFlashToolName);

}  // namespace

std::string ComposeToolParameters(std::string_view hexPath) {
  // Quoted only where the path needs it to stay one argument: a blank, a tab, a quote.
  return "    program " + platform::QuoteWindowsArgument(hexPath) + " -v  ";
}

FlashToolSearch FindFlashTool(std::string_view programFolder, std::string_view searchPath) {
  FlashToolSearch search;
  // Tries one folder. It is listed before the file test, so searchedFolders also holds the folder
  // where the tool was found; empty and relative entries are left out of the list.
  auto lookIn = [&](std::string_view folder) {
    std::string candidate(folder);
    if (candidate.empty() || !platform::IsAbsolutePath(candidate)) {
      return false;  // Relative entries would resolve against the current directory.
    }
    // A forward slash counts as an ending too, so "C:/tools/" does not get a second separator.
    if (candidate.back() != platform::kPathSeparator && candidate.back() != '/') {
      candidate.push_back(platform::kPathSeparator);
    }
    search.searchedFolders.push_back(candidate);
    candidate += kTool;
    if (!platform::IsRunnableFile(candidate)) {
      return false;
    }
    search.path = candidate;
    return true;
  };
  if (lookIn(programFolder)) {
    return search;
  }
  size_t start = 0;
  // With "<=" the last entry is handled even when it is empty: for a 3-character "A;B" split at
  // ";", start goes 0, 2, 4 and the loop ends. An empty searchPath gives one empty entry, which
  // lookIn rejects.
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(platform::kPathListSeparator, start);
    if (end == std::string_view::npos) {
      end = searchPath.size();
    }
    std::string_view entry = searchPath.substr(start, end - start);
    // With its quotes on, an entry would not begin like an absolute path. The size test keeps a
    // lone quote character from counting as both ends.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (lookIn(entry)) {
      search.onPath = true;
      return search;
    }
    start = end + 1;
  }
  return search;
}

BurnOutcome BurnHexFile(platform::ProcessRunner& runner, const FlashToolSearch& tool,
                        std::string_view hexPath, const std::string& outputFolder,
                        std::chrono::milliseconds wait, const BurnWatch& watch,
                        const platform::UniqueHandle* heldTool) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  BurnOutcome outcome;
  outcome.searchedFolders = tool.searchedFolders;
  if (!tool.path) {
    outcome.kind = BurnOutcome::Kind::kToolNotFound;
    return outcome;
  }
  outcome.toolPath = *tool.path;
  outcome.wait = wait;
  // The tool starts in its own folder, where it may keep its settings; never in whatever
  // folder the file dialogs last showed.
  const Clock::time_point started = Clock::now();
  // The clock was read before this call, so the time the launch takes counts towards both the wait
  // and the duration.
  platform::StartResult start =
      runner.Start({*tool.path, ComposeToolParameters(hexPath), platform::DirectoryOf(*tool.path),
                    outputFolder, heldTool});
  if (!start.process) {
    outcome.kind = BurnOutcome::Kind::kLaunchFailed;
    outcome.launchError = start.error;
    return outcome;
  }
  platform::RunningProcess& process = *start.process;
  if (watch.toolStarted) {
    watch.toolStarted(process.id());
  }
  // In steps of at most a second on a fixed schedule, so that whoever waits can see the time
  // pass. A step takes its time even when the wait returns early without an end (a wait that
  // fails), and a sleep that wakes early sleeps on, so nothing spins.
  std::optional<platform::ProcessEnd> end;
  for (Clock::time_point stepStart = started; !end;) {
    // Until the wait has run out, a step is cut short to end exactly on it; afterwards steps are
    // full seconds again. A wait of 2500 ms gives steps ending at 1, 2, 2.5 and 3.5 s, with ticks
    // 1, 2, 2 and 3.
    const Clock::time_point stepEnd =
        outcome.endedAfterWait ? stepStart + 1s : std::min(stepStart + 1s, started + wait);
    // Rounding up keeps a remainder such as 0.4 ms from becoming a zero wait. When the schedule
    // has fallen behind, the remainder is negative and 1 ms is used instead.
    end = process.Wait(
        std::max(1ms, std::chrono::ceil<std::chrono::milliseconds>(stepEnd - Clock::now())));
    if (end) {
      break;
    }
    while (Clock::now() < stepEnd) {
      std::this_thread::sleep_until(stepEnd);
    }
    stepStart = stepEnd;
    // Measured to the planned step end, not to the current time, so the step cut to the wait gives
    // exactly that value and passes the test below.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(stepEnd - started);
    if (watch.tick) {
      watch.tick(static_cast<int>(waited / 1s));
    }
    // An interim report, made once because the flag is then set. Kind, duration and last output
    // line are overwritten after the loop; endedAfterWait stays true for the final outcome.
    if (!outcome.endedAfterWait && waited >= wait) {
      outcome.endedAfterWait = true;
      outcome.kind = BurnOutcome::Kind::kStillRunning;
      outcome.duration = waited;
      outcome.lastOutputLine = process.LastOutputLine();
      if (watch.stillRunning) {
        watch.stillRunning(outcome);
      }
    }
  }
  outcome.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  outcome.lastOutputLine = process.LastOutputLine();
  // The loop is left only with end filled, so it can be read here. After a signal exitCode stays
  // empty.
  if (end->kind == platform::ProcessEnd::Kind::kKilledBySignal) {
    outcome.kind = BurnOutcome::Kind::kKilled;
    outcome.signal = end->signal;
  } else {
    outcome.exitCode = end->exitCode;
    outcome.kind =
        end->exitCode == 0 ? BurnOutcome::Kind::kSucceeded : BurnOutcome::Kind::kToolFailed;
  }
  return outcome;
}

// Any kind but kSucceeded gives the failure line, an interim kStillRunning too, so pass an outcome
// that is final.
std::string BurnResultLine(const BurnOutcome& outcome, std::string_view hexPath) {
  if (outcome.succeeded()) {
    return std::string(kBurnFinished) + std::string(hexPath);
  }
  return std::string(kBurnFailed);
}

std::vector<std::string> FailureLines(const BurnOutcome& outcome) {
  std::string reason(kReason);
  // Without a default case, a compiler can warn when a Kind is added but not handled here.
  switch (outcome.kind) {
    case BurnOutcome::Kind::kSucceeded:
    case BurnOutcome::Kind::kStillRunning:  // Not an end: the burn follows it on.
    case BurnOutcome::Kind::kAnotherProgrammer:
    case BurnOutcome::Kind::kHexFileUnavailable:
    case BurnOutcome::Kind::kHexFileChanged:
    case BurnOutcome::Kind::kRecordUnavailable:
    case BurnOutcome::Kind::kToolNotApproved:
      return {};
    case BurnOutcome::Kind::kInternalError:
      reason += std::string(kInternalErrorNote) + outcome.detail;
      break;
    case BurnOutcome::Kind::kToolFailed:
      // Relies on exitCode being set whenever the kind is kToolFailed, as BurnHexFile does.
      reason += ToolReturned(*outcome.exitCode);
      break;
    case BurnOutcome::Kind::kKilled:
      reason += ToolKilled(outcome.signal);
      break;
    case BurnOutcome::Kind::kToolNotFound: {
      std::string folders;
      for (const std::string& folder : outcome.searchedFolders) {
        folders += (folders.empty() ? "" : "; ") + folder;
      }
      reason += ToolNotFoundIn(folders);
      break;
    }
    case BurnOutcome::Kind::kLaunchFailed:
      reason += ToolCannotStart(outcome.toolPath, platform::SystemErrorText(outcome.launchError));
      break;
  }
  std::vector<std::string> lines = {reason};
  if (!outcome.lastOutputLine.empty()) {
    lines.push_back(std::string(kToolSaid) + outcome.lastOutputLine);
  }
  return lines;
}

std::string MissingToolMessage(const BurnOutcome& outcome, std::string_view programFolder) {
  // PATH can be long; the first folders tell enough.
  constexpr size_t kFoldersShown = 12;
  std::string folders;
  for (size_t i = 0; i < outcome.searchedFolders.size() && i < kFoldersShown; ++i) {
    folders += "    " + outcome.searchedFolders[i] + "\n";
  }
  const size_t searched = outcome.searchedFolders.size();
  // The comparison comes first because the subtraction is unsigned and would wrap for fewer than
  // 12 folders. With 15 searched, 12 are listed and 3 are passed on as the rest.
  return MissingToolText(folders, searched > kFoldersShown ? searched - kFoldersShown : 0,
                         programFolder);
}

// Integer division drops part seconds: 30000 ms gives 30, 1500 ms gives 1.
std::string StillRunningLine(std::chrono::milliseconds wait) {
  return StillRunningText(wait.count() / 1000);
}

std::string EndedAfterWaitNote(std::chrono::milliseconds wait) {
  return std::to_string(wait.count() / 1000) + std::string(kEndedAfterWaitMark);
}

}  // namespace q73::programming
