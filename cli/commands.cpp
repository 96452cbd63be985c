#include "cli/commands.h"

#include <cstdio>
#include <optional>

#include "cli/exit_codes.h"
#include "conversion/intel_hex_reader.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_import.h"
#include "conversion/parameter_text_file.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "programming/burn_record.h"
#include "programming/flash_tool.h"
#include "programming/recorded_burn.h"

namespace q73::cli {

namespace {

using platform::WriteError;
using platform::WriteOut;

constexpr std::string_view kWaitingForTheEnd = "正在等它结束……";

std::string BesideThisProgram(std::string_view fileName) {
  return platform::ProgramFolder().value_or("") + std::string(fileName);
}

// The path as the user should see it in a log line: absolute.
std::string FullPath(const std::string& path) {
  if (platform::IsAbsolutePath(path)) {
    return path;
  }
  std::string directory = platform::CurrentDirectory().value_or("");
  if (!directory.empty() && directory.back() != platform::kPathSeparator) {
    directory.push_back(platform::kPathSeparator);
  }
  return directory + path;
}

void ReportRejection(const conversion::SectionRejection& rejection) {
  WriteError(conversion::SectionKey(rejection.section) + " " +
             std::string(conversion::kWrongFormatCaption) + ": " + rejection.valueList + "\n");
}

// The records of a parameter file, with each rejected section reported on stderr.
std::optional<conversion::ParameterRecordList> LoadRecords(const std::string& parameterFile) {
  const conversion::ParameterText text = conversion::ReadParameterTextFile(parameterFile);
  if (!text.ok) {
    WriteError(text.error + "\n");
    return std::nullopt;
  }
  conversion::ParameterRecordList list = conversion::CollectParameterRecords(text.text);
  if (!list.ok) {
    WriteError(list.error + "\n");
    return std::nullopt;
  }
  for (const conversion::SectionRejection& rejection : list.rejections) {
    ReportRejection(rejection);
  }
  return list;
}

}  // namespace

int RunImport(const ImportOptions& options) {
  conversion::ImportFiles files;
  files.parameterFile = options.parameterFile;
  files.templateFile = options.templateFile.empty()
                           ? BesideThisProgram(conversion::kTemplateFileName)
                           : FullPath(options.templateFile);
  files.outputFile = options.outputFile.empty()
                         ? conversion::DefaultOutputPath(platform::ProgramFolder().value_or(""))
                         : FullPath(options.outputFile);
  const conversion::ImportResult imported = conversion::ImportParameterFile(files, ReportRejection);
  if (!imported.ok) {
    WriteError(imported.error + "\n");
    return kExitFailed;
  }
  WriteOut(std::string(conversion::kHexFileGenerated) + files.outputFile + "\n");
  return imported.rejectedSections == 0 ? kExitOk : kExitRejected;
}

int RunRecords(const std::string& parameterFile) {
  const std::optional<conversion::ParameterRecordList> list = LoadRecords(parameterFile);
  if (!list) {
    return kExitFailed;
  }
  std::string text;
  for (const std::string& record : list->records) {
    text += record + "\n";
  }
  WriteOut(text);
  return list->rejections.empty() ? kExitOk : kExitRejected;
}

int RunBurn(const std::string& hexFile, bool dryRun) {
  const std::string hexPath = FullPath(hexFile);
  const std::string programFolder = platform::ProgramFolder().value_or("");
  const std::string searchPath = platform::EnvironmentVariable("PATH").value_or("");
  if (dryRun) {
    const programming::FlashToolSearch tool = programming::FindFlashTool(programFolder, searchPath);
    WriteOut((tool.path ? *tool.path : "找不到 " + std::string(programming::kFlashToolName)) +
             "\n" + programming::ComposeToolParameters(hexPath) + "\n");
    return tool.path ? kExitOk : kExitToolMissing;
  }
  WriteOut(std::string(programming::kBurnStarted) + hexPath + "\n");
  const bool onTerminal = platform::ErrorIsTerminal();
  bool ticked = false;
  auto clearSeconds = [&] {
    if (ticked) {
      WriteError("\r" + std::string(40, ' ') + "\r");  // The seconds line goes.
      ticked = false;
    }
  };
  programming::BurnEvents events;
  if (onTerminal) {
    events.tick = [&](int seconds) {
      WriteError("\r" + std::string(programming::kFlashToolName) + " 已运行 " +
                 std::to_string(seconds) + " 秒");
      ticked = true;
    };
  }
  events.stillRunning = [&](const programming::RecordedBurn& sofar) {
    clearSeconds();
    WriteError(programming::StillRunningLine(sofar.outcome.wait) + ";" +
               std::string(kWaitingForTheEnd) + "\n");
  };
  platform::SystemProcessRunner runner;
  programming::BurnRequest request;
  request.hexPath = hexPath;
  request.programFolder = programFolder;
  request.searchPath = searchPath;
  const programming::RecordedBurn burn = programming::BurnAndRecord(runner, request, events);
  clearSeconds();
  const programming::BurnOutcome& outcome = burn.outcome;
  using Kind = programming::BurnOutcome::Kind;
  if (outcome.kind == Kind::kAnotherProgrammer || outcome.kind == Kind::kHexFileUnavailable) {
    WriteError(outcome.detail + "\n");
    return outcome.kind == Kind::kAnotherProgrammer ? kExitAnotherProgrammer : kExitFailed;
  }
  WriteOut(programming::BurnResultLine(outcome, hexPath) + "\n");
  for (const std::string& line : programming::FailureLines(outcome)) {
    WriteError(line + "\n");
  }
  if (!burn.recorded) {
    WriteError(std::string(programming::kRecordFailed) + burn.recordPath + "\n" + burn.recordError +
               "\n");
  }
  switch (outcome.kind) {
    case Kind::kSucceeded:
      return kExitOk;
    case Kind::kToolNotFound:
    case Kind::kLaunchFailed:
      return kExitToolMissing;
    default:
      return kExitFailed;
  }
}

namespace {

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

std::string JsonLine(const programming::BurnRecord& record) {
  return "{\"start_time\":" + JsonString(record.startTime) +
         ",\"duration_ms\":" + std::to_string(record.durationMs) +
         ",\"outcome\":" + JsonString(record.outcome) +
         ",\"exit_code\":" + (record.exitCode ? std::to_string(*record.exitCode) : "null") +
         ",\"hex_file\":" + JsonString(record.hexPath) +
         ",\"sha256\":" + JsonString(record.sha256) +
         ",\"parameter_file\":" + JsonString(record.parameterFile) +
         ",\"user\":" + JsonString(record.user) + ",\"computer\":" + JsonString(record.computer) +
         ",\"tool\":" + JsonString(record.toolPath) +
         ",\"tool_last_output\":" + JsonString(record.lastOutputLine) + "}\n";
}

std::string TableLine(const programming::BurnRecord& record) {
  std::string line = record.startTime + "  " + record.outcome + "  " +
                     (record.exitCode ? "退出码 " + std::to_string(*record.exitCode) : "无退出码") +
                     "  " + std::to_string(record.durationMs) + " ms  " + record.hexPath;
  if (!record.sha256.empty()) {
    line += "  SHA-256 " + record.sha256;
  }
  if (!record.parameterFile.empty()) {
    line += "  参数文件 " + record.parameterFile;
  }
  line += "  " + record.user + "@" + record.computer;
  if (!record.lastOutputLine.empty()) {
    line += "  工具输出: " + record.lastOutputLine;
  }
  return line + "\n";
}

}  // namespace

int RunHistory(bool todayOnly, bool json) {
  const std::optional<std::string> folder =
      programming::RecordFolder(platform::ProgramFolder().value_or(""));
  if (!folder) {
    WriteError(std::string(programming::kNoUserDataFolder) + "\n");
    return kExitFailed;
  }
  const std::string path = programming::RecordPath(*folder);
  if (!platform::IsExistingFile(path)) {
    WriteError(std::string(programming::kNoRecordYet) + path + "\n");
    return kExitOk;
  }
  const auto records = programming::ReadBurnRecords(path);
  if (!records) {
    WriteError(std::string(conversion::kReadFileFailed) + path + "\n");
    return kExitFailed;
  }
  const std::string today = programming::Today();
  std::string text;
  for (const programming::BurnRecord& record : *records) {
    if (todayOnly && record.startTime.compare(0, today.size(), today) != 0) {
      continue;
    }
    text += json ? JsonLine(record) : TableLine(record);
  }
  WriteOut(text);
  return kExitOk;
}

int RunCheck(const std::string& hexFile) {
  const conversion::HexImage image = conversion::ReadIntelHexFile(hexFile);
  std::string report;
  for (const conversion::HexProblem& problem : image.problems) {
    report += hexFile + ":" + std::to_string(problem.line) + ": " + problem.message + "\n";
  }
  WriteError(report);
  return image.valid() ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
