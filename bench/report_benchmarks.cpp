// The production report of one lot at any age: a station's record of five years (912,500
// lines, a lot every ten days, 5,000 devices each) and ten stations' records of a year each
// (1,825,000 lines, a lot a day across the ten, 5,000 devices). Each record is read to its
// end and its chain checked, whatever the lot. And a whole period of 100,000 devices, tried
// once or five times each. The records are made once in the temporary folder, named with
// today's date; bench.sh runs q73fit report over the same folders.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchmark_burns.h"
#include "platform/system_identity.h"
#include "record/record_days.h"
#include "record/record_format.h"
#include "report/production_report.h"
#include "report/report_html.h"

namespace {

namespace fs = std::filesystem;
using namespace q73::record;
using namespace q73::report;

constexpr int kBurnsADay = 500;

std::string Numbered(std::string_view prefix, long long number, size_t digits) {
  std::string text = std::to_string(number);
  return std::string(prefix) + std::string(digits > text.size() ? digits - text.size() : 0, '0') +
         text;
}

// days of burns on each of stations, a lot for every daysALot days of all of them; the newest
// day is today.
std::string MakeRecords(const std::string& name, int days, int stations, int daysALot) {
  const fs::path folder = fs::temp_directory_path() / (name + "-" + Today());
  const std::string done = (folder / "made").string();
  if (fs::exists(done)) {
    return folder.string() + "/";
  }
  fs::create_directories(folder);
  const auto now = std::chrono::system_clock::now();
  for (int station = 0; station < stations; ++station) {
    const std::string computer = Numbered("LINE-", station, 1);
    std::ofstream out(folder / ("burns-" + computer + ".csv"), std::ios::binary);
    out << RecordHeader();
    BurnRecord burn = q73::bench::TypicalBurn(computer);
    burn.gtin = "04012345678901";
    std::string chain(kChainStart);
    for (int day = days - 1; day >= 0; --day) {
      const int age = days - 1 - day;  // Days since the first.
      const auto morning = now - std::chrono::hours(24 * day) - std::chrono::hours(4);
      burn.lot = Numbered("LOT", age / daysALot, 5);
      for (int i = 0; i < kBurnsADay; ++i) {
        q73::bench::MakeBurnOfDay(burn, morning, i);
        burn.serial =
            Numbered("SN", (static_cast<long long>(age) * stations + station) * kBurnsADay + i, 9);
        q73::bench::WriteChained(out, burn, chain);
      }
    }
  }
  std::ofstream(done) << "";
  return folder.string() + "/";
}

// devices devices, each attempted tries times on one station (one in fifty failed, the last
// attempt of each succeeding), 500 attempts a day up to today: a whole period's report grows
// with the devices, not with their attempts.
std::string MakeDevices(int devices, int tries) {
  const fs::path folder =
      fs::temp_directory_path() / ("q73-bench-report-devices-" + std::to_string(devices) + "x" +
                                   std::to_string(tries) + "-" + Today());
  const std::string done = (folder / "made").string();
  if (fs::exists(done)) {
    return folder.string() + "/";
  }
  fs::create_directories(folder);
  std::ofstream out(folder / "burns-LINE-0.csv", std::ios::binary);
  out << RecordHeader();
  BurnRecord burn = q73::bench::TypicalBurn("LINE-0");
  burn.gtin = "04012345678901";
  burn.lot = "LOT-W";
  std::string chain(kChainStart);
  const int attempts = devices * tries;
  const int days = (attempts + kBurnsADay - 1) / kBurnsADay;
  const auto now = std::chrono::system_clock::now();
  for (int n = 0; n < attempts; ++n) {
    const int day = n / kBurnsADay;
    const auto morning = now - std::chrono::hours(24 * (days - day)) - std::chrono::hours(4);
    q73::bench::MakeBurnOfDay(burn, morning, n % kBurnsADay);
    const int device = n % devices;  // Each device once per round; its last round succeeds.
    if (n >= attempts - devices) {
      burn.outcome = "成功";
      burn.exitCode = 0u;
    }
    burn.serial = Numbered("SN", device, 9);
    q73::bench::WriteChained(out, burn, chain);
  }
  std::ofstream(done) << "";
  return folder.string() + "/";
}

void Report(benchmark::State& state, const std::string& folder, const std::string& lot,
            size_t devices) {
  ReportChoice choice;
  choice.lot = lot;
  size_t bytes = 0;
  for (auto _ : state) {
    const ProductionReport report = MakeProductionReport(folder, choice, {});
    if (!report.Verified() || report.devices.size() != devices) {
      state.SkipWithError("the lot's report is not what the record holds");
    }
    bytes = 0;
    for (const std::string& piece : ReportHtmlPieces(report)) {
      bytes += piece.size();
    }
  }
  state.counters["html_bytes"] = static_cast<double>(bytes);
}

// A lot in the middle of five years: the whole record is read and checked all the same.
void BM_LotReportFiveYears(benchmark::State& state) {
  Report(state, MakeRecords("q73-bench-report-5y", 5 * 365, 1, 10), "LOT00091", 10 * kBurnsADay);
}

void BM_LotReportTenStationsAYear(benchmark::State& state) {
  Report(state, MakeRecords("q73-bench-report-10x1y", 365, 10, 1), "LOT00182", 10 * kBurnsADay);
}

}  // namespace

// A whole period of 100,000 devices, tried once and five times: bench.sh measures the memory of
// q73fit report over both records.
void BM_WholePeriodReport(benchmark::State& state) {
  const int tries = static_cast<int>(state.range(0));
  const std::string folder = MakeDevices(100000, tries);
  ReportChoice choice;
  choice.lot = "LOT-W";
  for (auto _ : state) {
    const ProductionReport report = MakeProductionReport(folder, choice, {});
    if (!report.Verified() || report.devices.size() != 100000 ||
        report.total.attempts != static_cast<size_t>(100000 * tries)) {
      state.SkipWithError("the whole period's report is not what the record holds");
    }
  }
}

BENCHMARK(BM_LotReportFiveYears)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LotReportTenStationsAYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholePeriodReport)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
