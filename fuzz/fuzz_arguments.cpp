// q73fit's argument parser: words (the input split at NUL bytes; the first byte picks one of
// two commands) either ask for help, fail with a message, or give the command's arguments
// and known options; what they give, written back as --name=VALUE, -- and the arguments,
// parses to the same again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "fuzz/fuzz_check.h"

namespace {

using q73::cli::CommandSpec;

// The shapes of q73fit's commands: one argument with a flag and a valued option; two arguments;
// none.
const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"burn",
       "",
       {"HEX"},
       {{"--dry-run", "", ""}, {"--serial", "TEXT", ""}, {"--yes", "", ""}},
       nullptr},
      {"diff", "", {"A", "B"}, {{"--json", "", ""}}, nullptr},
      {"history",
       "",
       {},
       {{"--today", "", ""}, {"--json", "", ""}, {"--serial", "S", ""}},
       nullptr},
  };
  return commands;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const CommandSpec& command = Commands()[data[0] % Commands().size()];
  std::vector<std::string> words;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\0', start);
    words.emplace_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }

  const q73::cli::ParsedCommandLine parsed = q73::cli::ParseArguments(command, words);
  if (parsed.help) {
    FUZZ_CHECK(parsed.error.empty());
    return 0;
  }
  if (!parsed.error.empty()) {
    return 0;
  }
  // Every argument the command takes is there, each one of the words, in their order.
  std::vector<std::string> again;
  size_t next = 0;
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    const std::string& argument = parsed.arguments[i];
    while (next < words.size() && words[next] != argument) {
      ++next;
    }
    FUZZ_CHECK(next < words.size());
    ++next;
  }
  for (const q73::cli::OptionSpec& option : command.options) {
    const std::optional<std::string> value = parsed.arguments.Value(option.name);
    FUZZ_CHECK(value.has_value() == parsed.arguments.Has(option.name));
    if (!value) {
      continue;
    }
    if (option.value.empty()) {
      FUZZ_CHECK(value->empty());
      again.push_back(std::string(option.name));
    } else {
      again.push_back(std::string(option.name) + "=" + *value);
    }
  }
  again.push_back("--");
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    again.push_back(parsed.arguments[i]);
  }
  const q73::cli::ParsedCommandLine reparsed = q73::cli::ParseArguments(command, again);
  FUZZ_CHECK(!reparsed.help && reparsed.error.empty());
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    FUZZ_CHECK(reparsed.arguments[i] == parsed.arguments[i]);
  }
  for (const q73::cli::OptionSpec& option : command.options) {
    FUZZ_CHECK(reparsed.arguments.Value(option.name) == parsed.arguments.Value(option.name));
  }
  return 0;
}
