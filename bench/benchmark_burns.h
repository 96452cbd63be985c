// The burns the benchmarks' records are made of: one station's attempt as the window writes
// it, one every 20 seconds from a morning on, one in fifty failed, each line chained to the
// one before.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "platform/system_identity.h"
#include "record/record_format.h"

namespace q73::bench {

inline record::BurnRecord TypicalBurn(std::string computer) {
  record::BurnRecord burn;
  burn.hexPath = "C:\\Users\\technician\\AppData\\Local\\Q73_Fit\\dst_q73_parameters.hex";
  burn.sha256 = std::string(64, 'a');
  burn.parameterFile = "D:\\Sonavia\\exports\\Q72parameters.txt";
  burn.user = "technician";
  burn.computer = std::move(computer);
  burn.toolPath = "C:\\Program Files\\Q73_Fit\\flashloader.exe";
  burn.lastOutputLine = "verify ok";
  burn.toolSha256 = std::string(64, 'b');
  burn.toolVersion = "2.1.0.7";
  return burn;
}

// The day's burn number i, the day's first at morning.
inline void MakeBurnOfDay(record::BurnRecord& burn, std::chrono::system_clock::time_point morning,
                          int i) {
  burn.startTime = platform::LocalIsoTime(morning + std::chrono::seconds(20 * i));
  burn.durationMs = 4000 + i;
  burn.outcome = i % 50 == 0 ? "失败" : "成功";
  burn.exitCode = i % 50 == 0 ? 1u : 0u;
}

// burn's line, chained after chain, which becomes its chain.
inline void WriteChained(std::ostream& out, const record::BurnRecord& burn, std::string& chain) {
  const std::string body = record::RecordLineBody(burn);
  chain = record::ChainAfter(chain, body);
  out << record::ChainedLine(body, chain);
}

}  // namespace q73::bench
