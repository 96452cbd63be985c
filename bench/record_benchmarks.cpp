// The burn record after five years at 500 burns a day (912,500 lines, about 400 MB, each a
// device of its own, chained): what the window reads after every burn (today's counts), what
// every burn with a serial number looks up (the device's last burn), and what q73fit history
// reads (all of it). The record is made once, in the temporary folder, named with today's date.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchmark_burns.h"
#include "platform/paths.h"
#include "platform/system_identity.h"
#include "record/device_history.h"
#include "record/record_days.h"
#include "record/record_file.h"
#include "record/record_format.h"
#include "record/record_journal.h"

namespace {

namespace fs = std::filesystem;
using namespace q73::record;

constexpr int kDays = 5 * 365;
constexpr int kBurnsADay = 500;

// Every burn of the five years went into a device of its own.
std::string DeviceOfBurn(int day, int burn) {
  const std::string number = std::to_string(day * kBurnsADay + burn);
  return "SN" + std::string(7 - number.size(), '0') + number;
}

// The record's folder; bench.sh reads the same file with q73fit.
std::string FiveYearRecord() {
  static const std::string path = [] {
    const fs::path folder = fs::temp_directory_path() / ("q73-bench-record-3-" + Today());
    const std::string record = RecordPath(folder.string() + "/");
    if (fs::exists(record)) {
      return record;
    }
    fs::create_directories(folder);
    std::ofstream out(record + ".tmp", std::ios::binary);
    out << RecordHeader();
    // This computer's record, as its lines say.
    BurnRecord burn = q73::bench::TypicalBurn(q73::platform::ComputerName());
    const auto now = std::chrono::system_clock::now();
    std::string chain(kChainStart);
    for (int day = kDays - 1; day >= 0; --day) {
      // 08:00 on that day, then one burn a minute.
      const auto morning = now - std::chrono::hours(24 * day) - std::chrono::hours(4);
      for (int i = 0; i < kBurnsADay; ++i) {
        q73::bench::MakeBurnOfDay(burn, morning, i);
        burn.serial = DeviceOfBurn(kDays - 1 - day, i);
        q73::bench::WriteChained(out, burn, chain);
      }
    }
    out.close();
    fs::rename(record + ".tmp", record);
    return record;
  }();
  return path;
}

void BM_TodaysCounts(benchmark::State& state) {
  const std::string record = FiveYearRecord();
  const std::string today = Today();
  for (auto _ : state) {
    const auto counts = CountDay(record, today);
    if (!counts || counts->succeeded + counts->failed == 0) {
      state.SkipWithError("no burns today in the record");
    }
    benchmark::DoNotOptimize(counts);
  }
}

void BM_ReadWholeRecord(benchmark::State& state) {
  const std::string record = FiveYearRecord();
  for (auto _ : state) {
    RecordReader reader(record);
    size_t count = 0;
    while (reader.Next()) {
      ++count;
    }
    if (count != static_cast<size_t>(kDays) * kBurnsADay) {
      state.SkipWithError("not every line read");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(record)));
}

// A device of the first day: an index that does not help would read the whole record.
void BM_DeviceLastBurn(benchmark::State& state) {
  const std::string record = FiveYearRecord();
  const std::string folder = fs::path(record).parent_path().string() + "/";
  const std::string device = DeviceOfBurn(0, 1);
  // The index is made by the first look, once; it stays beside the record for every run after.
  if (LastSuccessfulBurns(folder, device, "").empty()) {
    state.SkipWithError("the device's burn was not found");
  }
  for (auto _ : state) {
    const std::vector<BurnRecord> last = LastSuccessfulBurns(folder, device, "");
    if (last.size() != 1 || last[0].serial != device) {
      state.SkipWithError("the device's burn was not found");
    }
    benchmark::DoNotOptimize(last);
  }
}

// A record whose end a full disk left as a long run of NULs without a line end: today's lines
// read back from the end (what q73fit history --today reads), and the append of an attempt
// that a journal holds, which first cuts the run off. Both stay linear in the run's length.
std::string RecordEndingInNuls(const std::string& name, size_t mebibytes) {
  const fs::path folder = fs::temp_directory_path() / ("q73-bench-nuls-" + name);
  fs::create_directories(folder);
  BurnRecord burn;
  burn.hexPath = "C:\\fit\\dst_q73_parameters.hex";
  burn.computer = "LINE-3";
  burn.outcome = "成功";
  burn.exitCode = 0u;
  std::string text = RecordHeader();
  std::string chain(kChainStart);
  for (int i = 0; i < 100; ++i) {
    burn.startTime = q73::platform::LocalIsoTime(std::chrono::system_clock::now() -
                                                 std::chrono::minutes(100 - i));
    const std::string body = RecordLineBody(burn);
    chain = ChainAfter(chain, body);
    text += ChainedLine(body, chain);
  }
  text += std::string(mebibytes << 20, '\0');
  const std::string path = RecordPath(folder.string() + "/");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

void BM_TodayBehindNuls(benchmark::State& state) {
  const std::string record =
      RecordEndingInNuls("today-" + std::to_string(state.range(0)), state.range(0));
  const std::string today = Today();
  for (auto _ : state) {
    size_t count = 0;
    const BackwardRead read = ForEachRecordBackward(record, [&](const BurnRecord& burn) {
      count += burn.startTime.starts_with(today);
      return true;
    });
    if (read.readFailed || count == 0) {
      state.SkipWithError("today's lines were not read");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(record)));
}

void BM_RecoveryAppendAfterNuls(benchmark::State& state) {
  const std::string name = "recovery-" + std::to_string(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string record = RecordEndingInNuls(name, state.range(0));
    BurnRecord attempt;
    attempt.startTime = q73::platform::LocalIsoTime(std::chrono::system_clock::now());
    attempt.hexPath = "C:\\fit\\dst_q73_parameters.hex";
    attempt.computer = q73::platform::ComputerName();
    attempt.outcome = "未结束";
    AttemptJournal journal = AttemptJournal::Begin(record, attempt);
    journal.Leave();
    state.ResumeTiming();
    const Recovery recovery = RecoverUnfinishedAttempts(record);
    if (recovery.recovered.size() != 1 || recovery.notices.size() != 1) {
      state.SkipWithError("the attempt did not go in after the NULs were cut");
    }
  }
}

}  // namespace

BENCHMARK(BM_TodayBehindNuls)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryAppendAfterNuls)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TodaysCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceLastBurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
