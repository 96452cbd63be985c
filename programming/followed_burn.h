// A burn whose program ended (killed, say) while its tool went on writing the device: the next
// start of the window follows the tool to its real end and records that, so that the record
// says what the device got. On Windows the tool's exit code is read; where the system tells it
// only to the tool's parent (Linux), the attempt goes in as 未结束 once the tool has ended, its
// 备注 saying that the end was not seen.
#pragma once

#include <functional>
#include <string>

#include "record/record_format.h"
#include "record/record_journal.h"

namespace q73::programming {

struct FollowedBurn {
  // False when another program took the attempt over first: nothing was done here.
  bool followed = false;
  record::BurnRecord end;     // The attempt's end, as recorded or meant to be.
  record::Recovery recovery;  // What went into the record, or why not (error).
  bool recorded() const { return followed && recovery.error.empty(); }
  bool succeeded() const { return recorded() && record::IsSuccess(end); }
};

// Waits for the attempt's tool to end, calling tick about once a second with the seconds since
// the attempt started, then records its end.
FollowedBurn FollowToItsEnd(const std::string& recordPath, const record::RunningAttempt& attempt,
                            const std::function<void(int seconds)>& tick = {});

// The seconds since an attempt started, as its start time tells.
int SecondsSinceStart(const record::BurnRecord& attempt);

}  // namespace q73::programming
