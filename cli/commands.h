// The q73fit commands. Each prints what the window would log on stdout, what went wrong on
// stderr, and returns an exit code.
#pragma once

#include <string>

namespace q73::cli {

struct ImportOptions {
  std::string parameterFile;
  std::string templateFile;  // Empty: q73_parameters.hex beside q73fit.
  std::string outputFile;    // Empty: dst_q73_parameters.hex beside q73fit.
};

int RunImport(const ImportOptions& options);
int RunRecords(const std::string& parameterFile);
int RunBurn(const std::string& hexFile, bool dryRun);
int RunCheck(const std::string& hexFile);
// The six memories of a HEX file (or a burnt image named by its SHA-256), marking what
// differs from the template beside q73fit; 0, or 1 when it cannot be read.
int RunShow(const std::string& hex, bool json);
// The bytes of the six memories in which two HEX files differ: 0 the same, 1 different,
// 2 when either cannot be read.
int RunDiff(const std::string& first, const std::string& second, bool json);
struct HistoryOptions {
  bool todayOnly = false;
  bool json = false;
  bool allComputers = false;  // Every burns-*.csv in the record folder, merged in time order.
};
// The burn record of this computer (or of all), all of it or today's, as a table or as JSON
// lines.
int RunHistory(const HistoryOptions& options);

}  // namespace q73::cli
