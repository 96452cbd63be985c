/*
 * Takes over an unfinished burn attempt, waits for its tool and closes the attempt in the record.
 * FollowToItsEnd must adopt the journal before it waits, and it passes that same journal on to be
 * closed together with the exit code, if one is known.
 */
#include "programming/followed_burn.h"

#include <chrono>

#include "platform/process_watch.h"

namespace q73::programming {

int SecondsSinceStart(const record::BurnRecord& attempt) {
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // Wall-clock time, as the start was noted by an earlier run. An unreadable start time, or a
  // clock set back since, gives 0.
  const long long started = record::StartSeconds(attempt.startTime).value_or(now);
  return static_cast<int>(now > started ? now - started : 0);
}

FollowedBurn FollowToItsEnd(const std::string& recordPath, const record::RunningAttempt& attempt,
                            const std::function<void(int seconds)>& tick) {
  using namespace std::chrono_literals;
  FollowedBurn burn;
  // Held from here on: no other start closes the attempt before its tool has ended.
  record::AttemptJournal journal = record::AttemptJournal::Adopt(attempt.journalPath);
  if (!journal.ok()) {
    return burn;
  }
  burn.followed = true;
  std::optional<std::uint32_t> exitCode;
  // If the process cannot be opened, the wait is skipped and the attempt is closed without an exit
  // code.
  if (const std::unique_ptr<platform::WatchedProcess> tool =
          platform::WatchedProcess::Open(attempt.toolProcess, attempt.toolStart)) {
    while (!tool->Wait(1s)) {
      if (tick) {
        tick(SecondsSinceStart(attempt.last));
      }
    }
    exitCode = tool->exitCode();
  }
  burn.recovery = record::CloseFollowedAttempt(recordPath, journal, exitCode);
  burn.end = burn.recovery.recovered.empty() ? attempt.last : burn.recovery.recovered.back();
  return burn;
}

}  // namespace q73::programming
