// q73fit show and q73fit diff: what a HEX file holds for the six memories, and where two
// differ. Either may be named by path or, for a burnt image, by its SHA-256. q73fit check:
// whether a file is valid Intel HEX.
#include <cstdio>
#include <optional>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/hex_review.h"
#include "cli/texts.h"
#include "conversion/intel_hex_reader.h"
#include "conversion/six_memories.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "programming/settings.h"
#include "record/burnt_images.h"
#include "record/record_json.h"
#include "record/record_location.h"

namespace q73::cli {

using platform::WriteError;
using platform::WriteOut;

namespace {

// A file named by path, or a kept image named by its SHA-256 or a prefix of it.
struct Named {
  // LoadNamedHex tells success by path alone; error is printed only when path is empty.
  std::optional<std::string> path;
  std::string error;
};

// An existing file wins over a digest, so a file whose name looks like one is still opened as a
// file. A name that is neither an existing file nor like a digest is reported as a missing path,
// not as an unknown image.
Named Resolve(const std::string& name) {
  if (platform::IsExistingFile(name) || !record::LooksLikeDigest(name)) {
    const std::string path = FullPath(name);
    // Names that merely do not look like a digest come here too, so the file may still be missing.
    if (!platform::IsExistingFile(path)) {
      return {std::nullopt, std::string(conversion::kNoSuchFile) + path};
    }
    return {path, ""};
  }
  const record::RecordLocation location =
      programming::LocateRecord(platform::ProgramFolder().value_or(""));
  const record::ImageLookup found = record::FindBurntImage(location.folder, name);
  return {found.path, found.error};
}

// The byte is printed as a decimal number, not as a character: 65 gives "65", never "A". An absent
// byte has its own text, so it is not taken for a 0.
std::string ByteText(const std::optional<std::uint8_t>& byte) {
  return byte ? std::to_string(*byte) : std::string(kAbsentByte);
}

// An absent byte becomes a bare null, which keeps the later values of the array at their index.
std::string JsonByte(const std::optional<std::uint8_t>& byte) {
  return byte ? std::to_string(*byte) : "null";
}

// Without a readable template nothing counts as differing, and its memories are not looked at.
// Otherwise the optionals are compared: an absent byte equals only another absent byte, so absent
// against 0 is a difference.
bool Differs(const conversion::HexContent& content, const conversion::HexContent& templateContent,
             int memory, int index) {
  const auto m = static_cast<size_t>(memory);
  const auto i = static_cast<size_t>(index);
  return templateContent.ok && content.memories[m][i] != templateContent.memories[m][i];
}

}  // namespace

// Prints the reason for a failure itself, so callers only choose the exit code. path and sha256
// are written only after the content has proved valid; a null pointer means the caller does not
// want that value.
std::optional<conversion::HexContent> LoadNamedHex(const std::string& name, std::string* path,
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
  // This opens the file again, so it is done only on request. If hashing fails, the content is
  // still returned and the digest is left empty.
  if (sha256 != nullptr) {
    *sha256 = platform::Sha256OfFile(*named.path).value_or("");
  }
  return content;
}

// Appends one array to json, after whatever the caller has put there, such as a key. The differing
// indexes are gathered while the values are written, because their list follows the values:
// differences at 3 and 17 give [3,17]. An unreadable template gives an empty list, as equal
// memories do.
void AppendMemoriesJson(const conversion::HexContent& content,
                        const conversion::HexContent& templateContent, std::string& json) {
  json += '[';
  for (int memory = 0; memory < conversion::kSectionCount; ++memory) {
    json += memory > 0 ? ",{\"name\":" : "{\"name\":";
    platform::AppendJsonString(conversion::MemoryName(memory), json);
    json += ",\"address\":" + std::to_string(conversion::MemoryAddress(memory)) + ",\"values\":[";
    std::string differing;
    for (int index = 0; index < conversion::kMemoryBytes; ++index) {
      if (index > 0) {
        json += ',';
      }
      json += JsonByte(content.memories[static_cast<size_t>(memory)][static_cast<size_t>(index)]);
      if (Differs(content, templateContent, memory, index)) {
        // The first differing index can be any, so the comma depends on what was gathered and not
        // on index.
        if (!differing.empty()) {
          differing += ',';
        }
        differing += std::to_string(index);
      }
    }
    json += "],\"differs_from_template\":[" + differing + "]}";
  }
  json += ']';
}

std::string MemoriesTable(const conversion::HexContent& content,
                          const conversion::HexContent& templateContent) {
  std::string out;
  for (int memory = 0; memory < conversion::kSectionCount; ++memory) {
    char address[16];
    // Two spaces, 0x, up to eight hex digits and the terminator take 13 bytes, so 16 are enough.
    std::snprintf(address, sizeof address, "  0x%04X", conversion::MemoryAddress(memory));
    out += '\n';
    out += conversion::MemoryName(memory);
    out += address;
    out += '\n';
    // 16 values of four columns and a mark each: 80 columns.
    for (int row = 0; row < conversion::kMemoryBytes / 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        // Row 2, column 5 is index 37, for example.
        const int index = row * 16 + column;
        const std::string value =
            ByteText(content.memories[static_cast<size_t>(memory)][static_cast<size_t>(index)]);
        // Pads on the left to four columns: "7" gets three spaces, "255" one. The size is tested
        // first because it is unsigned, and 4 minus a longer length would wrap to a huge count.
        out.append(value.size() < 4 ? 4 - value.size() : 0, ' ');
        out += value;
        // The space stands where the mark would, so that the columns stay aligned.
        out += Differs(content, templateContent, memory, index) ? '*' : ' ';
      }
      out += "\n";
    }
  }
  return out;
}

// An empty result means that nothing differs, in the six memories or outside them; RunDiff takes
// its exit code from that. The value of a stands before the arrow, that of b after it.
std::string DifferenceLines(const conversion::HexContent& a, const conversion::HexContent& b) {
  std::string out;
  for (const conversion::ByteDifference& difference : conversion::DifferingBytes(a, b)) {
    out += conversion::MemoryName(difference.memory) + "[" + std::to_string(difference.index) +
           "]: " + ByteText(difference.a) + " → " + ByteText(difference.b) + "\n";
  }
  // Files can agree in all six memories and still differ elsewhere. Without this line RunDiff
  // would call them the same.
  if (conversion::DifferOutside(a, b)) {
    out += std::string(kDifferOutside) + "\n";
  }
  return out;
}

// Lists the six memories only. A difference outside them adds no element, which is why RunDiff
// asks DifferOutside itself for the JSON form.
void AppendDifferencesJson(const conversion::HexContent& a, const conversion::HexContent& b,
                           std::string& json) {
  json += '[';
  bool first = true;
  for (const conversion::ByteDifference& difference : conversion::DifferingBytes(a, b)) {
    json += first ? "{\"memory\":" : ",{\"memory\":";
    first = false;
    platform::AppendJsonString(conversion::MemoryName(difference.memory), json);
    json += ",\"index\":" + std::to_string(difference.index) + ",\"a\":" + JsonByte(difference.a) +
            ",\"b\":" + JsonByte(difference.b) + "}";
  }
  json += ']';
}

// A template that cannot be read does not fail the command: the memories are shown without marks,
// and the exit code stays 0.
int RunShow(const Arguments& arguments) {
  std::string path, sha256;
  const std::optional<conversion::HexContent> content = LoadNamedHex(arguments[0], &path, &sha256);
  if (!content) {
    return kExitFailed;
  }
  const std::string templatePath = BesideThisProgram(conversion::kTemplateFileName);
  const conversion::HexContent templateContent = conversion::ReadHexContent(templatePath);
  // Hashed only when the template was readable, so a digest is given only for a template that the
  // values were compared with; otherwise the JSON has null.
  const std::optional<std::string> templateSha256 =
      templateContent.ok ? platform::Sha256OfFile(templatePath) : std::nullopt;
  std::string out;
  if (arguments.Has("--json")) {
    out = "{\"file\":";
    platform::AppendJsonString(path, out);
    out += ",\"sha256\":";
    platform::AppendJsonString(sha256, out);
    out += ",\"template_sha256\":";
    if (templateSha256) {
      platform::AppendJsonString(*templateSha256, out);
    } else {
      out += "null";
    }
    out += ",\"memories\":";
    AppendMemoriesJson(*content, templateContent, out);
    WriteOut(out + "}\n");
    return kExitOk;
  }
  out = std::string(kShowFile) + path + "\n" + std::string(kShowSha256) + sha256 + "\n";
  out += templateContent.ok ? std::string(kShowTemplate) + templatePath + std::string(kShowMarked)
                            : std::string(kShowNoTemplate) + templatePath;
  out += '\n';
  out += MemoriesTable(*content, templateContent);
  WriteOut(out);
  return kExitOk;
}

int RunDiff(const Arguments& arguments) {
  const std::optional<conversion::HexContent> a = LoadNamedHex(arguments[0], nullptr, nullptr);
  // Loaded before a is tested, so that one run reports both files when neither can be read.
  const std::optional<conversion::HexContent> b = LoadNamedHex(arguments[1], nullptr, nullptr);
  if (!a || !b) {
    return kExitUsage;  // As diff has it: 2 for a file that cannot be read.
  }
  std::string out;
  bool same = false;
  if (arguments.Has("--json")) {
    AppendDifferencesJson(*a, *b, out);
    // Must come before the newline is added, since it compares the whole text with an empty array.
    same = out == "[]" && !conversion::DifferOutside(*a, *b);
    out += "\n";
  } else {
    out = DifferenceLines(*a, *b);
    same = out.empty();  // A line for every byte that differs, and one when more does.
  }
  WriteOut(out);
  // kExitFailed is 1, which here means that the files differ, not that something went wrong.
  return same ? kExitOk : kExitFailed;
}

// Takes the name as a path only, never as a digest. Each problem goes to stderr as file:line:
// message, with the file named as it was typed, and the exit code follows from image.valid().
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
