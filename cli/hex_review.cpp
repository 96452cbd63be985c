// q73fit show and q73fit diff: what a HEX file holds for the six memories, and where two
// differ. Either may be named by path or, for a burnt image, by its SHA-256. q73fit check:
// whether a file is valid Intel HEX.
#include <cstdio>
#include <optional>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/json.h"
#include "cli/texts.h"
#include "conversion/intel_hex_reader.h"
#include "conversion/six_memories.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "programming/burnt_images.h"
#include "programming/record_location.h"

namespace q73::cli {

namespace {

using platform::WriteError;
using platform::WriteOut;

// A file named by path, or a kept image named by its SHA-256 or a prefix of it.
struct Named {
  std::optional<std::string> path;
  std::string error;
};

Named Resolve(const std::string& name) {
  if (platform::IsExistingFile(name) || !programming::LooksLikeDigest(name)) {
    const std::string path = FullPath(name);
    if (!platform::IsExistingFile(path)) {
      return {std::nullopt, std::string(conversion::kNoSuchFile) + path};
    }
    return {path, ""};
  }
  const programming::RecordLocation location =
      programming::LocateRecord(platform::ProgramFolder().value_or(""));
  const programming::ImageLookup found = programming::FindBurntImage(location.folder, name);
  return {found.path, found.error};
}

// The content of a named file, or nothing with the reason on stderr.
std::optional<conversion::HexContent> Load(const std::string& name, std::string* path,
                                           std::string* sha256) {
  const Named named = Resolve(name);
  if (!named.path) {
    WriteError(named.error + "\n");
    return std::nullopt;
  }
  conversion::HexContent content = conversion::ReadHexContent(*named.path);
  if (!content.ok) {
    WriteError(std::string(kNotValidHex) + *named.path + "\n" + content.error + "\n");
    return std::nullopt;
  }
  if (path != nullptr) {
    *path = *named.path;
  }
  if (sha256 != nullptr) {
    *sha256 = platform::Sha256OfFile(*named.path).value_or("");
  }
  return content;
}

std::string ByteText(const std::optional<std::uint8_t>& byte) {
  return byte ? std::to_string(*byte) : std::string(kAbsentByte);
}

std::string JsonByte(const std::optional<std::uint8_t>& byte) {
  return byte ? std::to_string(*byte) : "null";
}

}  // namespace

int RunShow(const Arguments& arguments) {
  const std::string& hex = arguments[0];
  const bool json = arguments.Has("--json");
  std::string path, sha256;
  const std::optional<conversion::HexContent> content = Load(hex, &path, &sha256);
  if (!content) {
    return kExitFailed;
  }
  const std::string templatePath = BesideThisProgram(conversion::kTemplateFileName);
  const conversion::HexContent templateContent = conversion::ReadHexContent(templatePath);
  const std::optional<std::string> templateSha256 =
      templateContent.ok ? platform::Sha256OfFile(templatePath) : std::nullopt;
  auto differs = [&](int memory, int index) {
    return templateContent.ok && content->memories[static_cast<size_t>(memory)][index] !=
                                     templateContent.memories[static_cast<size_t>(memory)][index];
  };
  std::string out;
  if (json) {
    out = "{\"file\":";
    AppendJsonString(path, out);
    out += ",\"sha256\":";
    AppendJsonString(sha256, out);
    out += ",\"template_sha256\":";
    if (templateSha256) {
      AppendJsonString(*templateSha256, out);
    } else {
      out += "null";
    }
    out += ",\"memories\":[";
    for (int memory = 0; memory < conversion::kSectionCount; ++memory) {
      out += memory > 0 ? ",{\"name\":" : "{\"name\":";
      AppendJsonString(conversion::MemoryName(memory), out);
      out += ",\"address\":" + std::to_string(conversion::MemoryAddress(memory)) + ",\"values\":[";
      std::string differing;
      for (int index = 0; index < conversion::kMemoryBytes; ++index) {
        if (index > 0) {
          out += ',';
        }
        out += JsonByte(content->memories[static_cast<size_t>(memory)][index]);
        if (differs(memory, index)) {
          if (!differing.empty()) {
            differing += ',';
          }
          differing += std::to_string(index);
        }
      }
      out += "],\"differs_from_template\":[" + differing + "]}";
    }
    WriteOut(out + "]}\n");
    return kExitOk;
  }
  out = std::string(kShowFile) + path + "\n" + std::string(kShowSha256) + sha256 + "\n";
  out += templateContent.ok ? std::string(kShowTemplate) + templatePath + std::string(kShowMarked)
                            : std::string(kShowNoTemplate) + templatePath;
  out += "\n";
  for (int memory = 0; memory < conversion::kSectionCount; ++memory) {
    char address[16];
    std::snprintf(address, sizeof address, "  0x%04X", conversion::MemoryAddress(memory));
    out += "\n" + conversion::MemoryName(memory) + address + "\n";
    // 16 values of four columns and a mark each: 80 columns.
    for (int row = 0; row < conversion::kMemoryBytes / 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        const int index = row * 16 + column;
        const std::string value = ByteText(content->memories[static_cast<size_t>(memory)][index]);
        out.append(value.size() < 4 ? 4 - value.size() : 0, ' ');
        out += value;
        out += differs(memory, index) ? '*' : ' ';
      }
      out += "\n";
    }
  }
  WriteOut(out);
  return kExitOk;
}

int RunDiff(const Arguments& arguments) {
  const std::string& first = arguments[0];
  const std::string& second = arguments[1];
  const bool json = arguments.Has("--json");
  const std::optional<conversion::HexContent> a = Load(first, nullptr, nullptr);
  const std::optional<conversion::HexContent> b = Load(second, nullptr, nullptr);
  if (!a || !b) {
    return kExitUsage;  // As diff has it: 2 for a file that cannot be read.
  }
  const std::vector<conversion::ByteDifference> differences = conversion::DifferingBytes(*a, *b);
  const bool outside = conversion::DifferOutside(*a, *b);
  std::string out;
  if (json) {
    out = "[";
    for (const conversion::ByteDifference& difference : differences) {
      out += out.size() > 1 ? ",{\"memory\":" : "{\"memory\":";
      AppendJsonString(conversion::MemoryName(difference.memory), out);
      out += ",\"index\":" + std::to_string(difference.index) + ",\"a\":" + JsonByte(difference.a) +
             ",\"b\":" + JsonByte(difference.b) + "}";
    }
    out += "]\n";
  } else {
    for (const conversion::ByteDifference& difference : differences) {
      out += conversion::MemoryName(difference.memory) + "[" + std::to_string(difference.index) +
             "]: " + ByteText(difference.a) + " → " + ByteText(difference.b) + "\n";
    }
    if (outside) {
      out += std::string(kDifferOutside) + "\n";
    }
  }
  WriteOut(out);
  return differences.empty() && !outside ? kExitOk : kExitFailed;
}

int RunCheck(const Arguments& arguments) {
  const std::string& hexFile = arguments[0];
  const conversion::HexImage image = conversion::ReadIntelHexFile(hexFile);
  std::string report;
  for (const conversion::HexProblem& problem : image.problems) {
    report += hexFile + ":" + std::to_string(problem.line) + ": " + problem.message + "\n";
  }
  WriteError(report);
  return image.valid() ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
