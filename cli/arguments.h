// q73fit's command line: a command, then its arguments and options, as the command's entry in
// the table says. Options are --name, --name VALUE or --name=VALUE; -- ends them. Every
// message is the program's own, in its language.
//
//   const ParsedCommandLine parsed = ParseArguments(spec, words);   // words after the command
//   if (!parsed.error.empty()) ... a usage error; parsed.help: --help was asked for
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q73::cli {

class Arguments;
struct ParsedCommandLine;

struct OptionSpec {
  std::string_view name;   // "--json"
  std::string_view value;  // What it takes, as help shows it ("TEXT"); empty for a flag.
  std::string_view help;
  bool repeatable = false;  // May be given more than once; Values() has each.
};

struct CommandSpec {
  std::string_view name;
  std::string_view summary;
  std::vector<std::string_view> arguments;  // Each is required, in this order.
  std::vector<OptionSpec> options;
  int (*run)(const Arguments&);
  // Reads the record and its journals as they lie: what ended programs left behind is not put
  // into the record before it runs, as it is before every other command.
  bool leavesRecordAlone = false;
};

class Arguments {
 public:
  // The i-th argument, in the order the command's entry names them.
  const std::string& operator[](size_t i) const { return arguments_[i]; }
  bool Has(std::string_view option) const { return values_.count(std::string(option)) > 0; }
  std::optional<std::string> Value(std::string_view option) const;
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> Values(std::string_view option) const;

 private:
  friend ParsedCommandLine ParseArguments(const CommandSpec&, const std::vector<std::string>&);
  std::vector<std::string> arguments_;
  std::map<std::string, std::string> values_;  // A flag's value is empty; the first one given.
  std::map<std::string, std::vector<std::string>> repeated_;
};

struct ParsedCommandLine {
  Arguments arguments;
  bool help = false;  // --help or -h: nothing else counts.
  std::string error;  // A usage error, for the user; empty when none.
};

ParsedCommandLine ParseArguments(const CommandSpec& command, const std::vector<std::string>& words);

// "用法:q73fit burn HEX [--dry-run] ..." with the summary and each option.
std::string CommandHelp(const CommandSpec& command);
// Every command with its summary.
std::string ProgramHelp(const std::vector<CommandSpec>& commands);
// The one usage line of a command.
std::string UsageLine(const CommandSpec& command);

}  // namespace q73::cli
