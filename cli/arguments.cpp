/*
 * Turns the words after a command into an Arguments object, guided by the command's CommandSpec,
 * and builds the usage and help texts from the same specs. ParseArguments stops at the first
 * problem and leaves its message in the result instead of throwing. Value() and Values() then read
 * the two maps it filled: values_ with the first value, repeated_ with each value in order.
 */
#include "cli/arguments.h"

#include "cli/texts.h"

namespace q73::cli {

namespace {

const OptionSpec* FindOption(const CommandSpec& command, std::string_view name) {
  for (const OptionSpec& option : command.options) {
    if (option.name == name) {
      return &option;
    }
  }
  return nullptr;
}

// "--serial TEXT", or "--json" for a flag.
std::string OptionWithValue(const OptionSpec& option) {
  std::string text(option.name);
  if (!option.value.empty()) {
    text += ' ';
    text += option.value;
  }
  return text;
}

}  // namespace

std::optional<std::string> Arguments::Value(std::string_view option) const {
  const auto found = values_.find(std::string(option));
  if (found == values_.end()) {
    return std::nullopt;
  }
  return found->second;
}

// A flag, an option not given and an unknown name look alike here: an empty vector, since only
// options that take a value enter repeated_.
std::vector<std::string> Arguments::Values(std::string_view option) const {
  const auto found = repeated_.find(std::string(option));
  return found == repeated_.end() ? std::vector<std::string>() : found->second;
}

ParsedCommandLine ParseArguments(const CommandSpec& command,
                                 const std::vector<std::string>& words) {
  ParsedCommandLine parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size() && parsed.error.empty(); ++i) {
    const std::string& word = words[i];
    if (!optionsEnded && (word == "--help" || word == "-h")) {
      parsed.help = true;
      return parsed;
    }
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone - is an ordinary argument, as is whatever follows --, even --help; -5 before -- is
    // looked up as an option.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      if (parsed.arguments.arguments_.size() == command.arguments.size()) {
        parsed.error = std::string(kExtraArgument) + word;
      } else {
        parsed.arguments.arguments_.push_back(word);
      }
      continue;
    }
    const size_t equals = word.find('=');
    // Without = the find gives npos, and substr then takes the whole word: --json stays --json,
    // while --serial=12 gives --serial.
    const std::string name = word.substr(0, equals);
    const OptionSpec* option = FindOption(command, name);
    if (option == nullptr) {
      parsed.error = std::string(kUnknownOption) + name;
    } else if (parsed.arguments.values_.count(name) > 0 && !option->repeatable) {
      parsed.error = OptionTwiceText(name);
    } else if (option->value.empty()) {
      if (equals != std::string::npos) {
        parsed.error = OptionTakesNoValueText(name);
      } else {
        parsed.arguments.values_[name] = "";
      }
    } else if (equals != std::string::npos || i + 1 < words.size()) {
      // Only the first = splits, so --key=A=B has the value A=B, and --serial= has an empty one.
      // Without =, the next word is taken whatever it looks like, and ++i keeps the loop from
      // reading it again.
      const std::string value = equals != std::string::npos ? word.substr(equals + 1) : words[++i];
      // emplace leaves an earlier value in place, so values_ keeps the first while repeated_
      // collects them.
      parsed.arguments.values_.emplace(name, value);
      parsed.arguments.repeated_[name].push_back(value);
    } else {
      parsed.error = OptionNeedsValueText(name, option->value);
    }
  }
  // Arguments fill from the left, so the count so far is the index of the first missing name: diff
  // with one file reports B.
  if (parsed.error.empty() && parsed.arguments.arguments_.size() < command.arguments.size()) {
    parsed.error = std::string(kMissingArgument) +
                   std::string(command.arguments[parsed.arguments.arguments_.size()]);
  }
  return parsed;
}

std::string UsageLine(const CommandSpec& command) {
  std::string line = std::string(kUsage) + "q73fit " + std::string(command.name);
  for (const std::string_view argument : command.arguments) {
    line += ' ';
    line += argument;
  }
  for (const OptionSpec& option : command.options) {
    line += " [";
    line += OptionWithValue(option);
    line += ']';
  }
  return line;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string help = UsageLine(command) + "\n\n" + std::string(command.summary) + "\n";
  if (!command.options.empty()) {
    help += '\n';
    help += kOptions;
    help += '\n';
    for (const OptionSpec& option : command.options) {
      std::string name = "  ";
      name += OptionWithValue(option);
      // At least two spaces part name and help: "  --json" (8 characters) is padded to 22, while "
      // --head STATION=CHAIN" (22) grows to 24 and shifts its own help text.
      name.resize(std::max<size_t>(name.size() + 2, 22), ' ');
      help += name + std::string(option.help) + "\n";
    }
  }
  return help;
}

std::string ProgramHelp(const std::vector<CommandSpec>& commands) {
  std::string help = std::string(kProgramSummary) + "\n\n" + std::string(kUsage) +
                     std::string(kProgramUsage) + "\n\n" + std::string(kCommands) + "\n";
  for (const CommandSpec& command : commands) {
    std::string name = "  " + std::string(command.name);
    name.resize(std::max<size_t>(name.size() + 2, 18), ' ');
    help += name + std::string(command.summary) + "\n";
  }
  return help + "\n" + std::string(kMoreHelp) + "\n";
}

}  // namespace q73::cli
