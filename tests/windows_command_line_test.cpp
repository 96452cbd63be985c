/*
 * Pins down quoting and splitting of Windows command lines, first each against a table of exact
 * results, then as a round trip in which the splitter must undo the quoter.
 */
#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace q73::platform {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(D:\hex\a.hex)", R"(D:\hex\a.hex)"},
      {R"(D:\my hex\a.hex)", R"("D:\my hex\a.hex")"},
      {"a\tb", "\"a\tb\""},
      {R"(C:\dir with blank\)", R"("C:\dir with blank\\")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {"", R"("")"},
  };
  for (const auto& [argument, quoted] : cases) {
    EXPECT_EQ(QuoteWindowsArgument(argument), quoted) << argument;
  }
}

TEST(WindowsCommandLine, SplitsByTheRulesOfTheCRuntime) {
  // Three backslashes and a quote yield one backslash and a literal quote; "" inside quotes yields
  // one quote, but standing alone an empty argument.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {R"(    program D:\hex\a.hex -v  )", {"program", R"(D:\hex\a.hex)", "-v"}},
      {R"(program D:\my hex\a.hex -v)", {"program", R"(D:\my)", R"(hex\a.hex)", "-v"}},
      {R"(program "D:\my hex\a.hex" -v)", {"program", R"(D:\my hex\a.hex)", "-v"}},
      {R"("C:\dir with blank\\" x)", {R"(C:\dir with blank\)", "x"}},
      {R"(a\\\"b c\d)", {R"(a\"b)", R"(c\d)"}},
      {R"("a""b" "")", {R"(a"b)", ""}},
      {"", {}},
      {" \t ", {}},
  };
  for (const auto& [commandLine, arguments] : cases) {
    EXPECT_EQ(SplitWindowsCommandLine(commandLine), arguments) << commandLine;
  }
}

TEST(WindowsCommandLine, AQuotedArgumentSplitsBackToItself) {
  // The fourth is two backslashes and a quote, without any blank.
  const std::string arguments[] = {R"(C:\Program Files\Q73\dst_q73_parameters.hex)",
                                   R"(\\server\share\a b\)", R"(x"y z)", "\\\\\"", "中文 路径"};
  for (const std::string& argument : arguments) {
    EXPECT_EQ(SplitWindowsCommandLine(QuoteWindowsArgument(argument)),
              std::vector<std::string>{argument})
        << argument;
  }
}

}  // namespace
}  // namespace q73::platform
