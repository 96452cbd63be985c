/*
 * Remembers, for each imported content, which parameter files gave it and what was odd about it,
 * in one small text file named by the content's SHA-256. Keeping facts first reads what is stored
 * under the same hash, merges the older imports into the new text, writes the file anew and then
 * prunes the folder. Reading takes the same name=value lines apart again, so the two functions
 * must agree on names, order of fields and separators. The path helpers join, split and shorten
 * lists of parameter files held in one text.
 */
#include "conversion/import_facts.h"

#include <algorithm>
#include <charconv>

#include "conversion/parameter_import.h"
#include "conversion/texts.h"
#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"

namespace q73::conversion {

namespace {

// Enough for every import of months of work; each file is a few hundred bytes.
constexpr size_t kKept = 2000;
// Other parameter files kept for one content: any more say nothing new.
constexpr size_t kEarlierKept = 20;

// The result ends with a separator, so callers append a file name directly.
std::optional<std::string> FactsFolder() {
  const std::optional<std::string> folder = UserDataFolder();
  if (!folder) {
    return std::nullopt;
  }
  return *folder + "imports" + platform::kPathSeparator;
}

// One line per value: no line end may stand in it.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return text;
}

// Gives -1 when no number stands at the front or it does not fit an int, because from_chars then
// leaves value as it was. Characters after the digits are ignored.
int Number(std::string_view text) {
  int value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The oldest go when there are more than we keep.
void Prune(const std::string& folder) {
  std::vector<std::pair<std::int64_t, std::string>> files;
  for (const std::string& name : platform::FilesIn(folder)) {
    // A file whose stamp cannot be had is neither counted nor removed.
    if (const std::optional<platform::FileStamp> stamp = platform::StampOf(folder + name)) {
      files.emplace_back(stamp->modified, name);
    }
  }
  if (files.size() <= kKept) {
    return;
  }
  // Sorted by time first, then by name where times are equal. With 2003 files the loop removes
  // indexes 0 to 2, the three oldest.
  std::sort(files.begin(), files.end());
  for (size_t i = 0; i + kKept < files.size(); ++i) {
    platform::RemoveFile(folder + files[i].second);
  }
}

}  // namespace

// The latest import comes first, then the earlier ones in their stored order. ParameterFilesIn
// splits the text at the same separator.
std::string ParameterFilesText(const ImportFacts& facts) {
  std::string text = facts.parameterFile;
  for (const ImportedFile& earlier : facts.earlier) {
    text += std::string(kParameterFileSeparator) + earlier.parameterFile;
  }
  return text;
}

// An empty text gives no files, and a separator at the very end adds no empty entry after it.
std::vector<std::string> ParameterFilesIn(std::string_view text) {
  std::vector<std::string> files;
  while (!text.empty()) {
    const size_t end = text.find(kParameterFileSeparator);
    files.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size()
                                                     : end + kParameterFileSeparator.size());
  }
  return files;
}

std::string KeptPath(std::string_view path, RecordPaths kept) {
  return kept == RecordPaths::kName ? platform::FileNameOf(path) : std::string(path);
}

// Splits the list first, so that each path is shortened by itself and the separators stay between
// the names. Whole paths need no splitting and come back as they are.
std::string KeptPaths(std::string_view files, RecordPaths kept) {
  if (kept == RecordPaths::kWhole) {
    return std::string(files);
  }
  std::string names;
  for (const std::string& file : ParameterFilesIn(files)) {
    if (!names.empty()) {
      names += kParameterFileSeparator;
    }
    names += KeptPath(file, kept);
  }
  return names;
}

// The hash is checked before it becomes part of a file name. The earlier list in facts is not
// used: what came before is taken from the stored file. The result tells whether the new file was
// written; pruning has no influence on it.
bool KeepImportFacts(const ImportFacts& facts) {
  const std::optional<std::string> folder = FactsFolder();
  if (!folder || !platform::IsSha256Text(facts.sha256) || !platform::CreateFolders(*folder)) {
    return false;
  }
  // The imports of other parameter files that gave these bytes before stay known; the same
  // file imported again is the latest import, not an earlier one.
  std::vector<ImportedFile> earlier;
  if (const std::optional<ImportFacts> before = ImportFactsOf(facts.sha256)) {
    // The newest stays in front: the import that was the latest until now, then those before it.
    // After imports of A and then B, importing A again collects B, A here; A is then erased as the
    // current file, which leaves B.
    earlier.push_back({before->parameterFile, before->when});
    earlier.insert(earlier.end(), before->earlier.begin(), before->earlier.end());
  }
  std::erase_if(
      earlier, [&](const ImportedFile& file) { return file.parameterFile == facts.parameterFile; });
  // As the list runs from newest to oldest, cutting its end drops the oldest.
  if (earlier.size() > kEarlierKept) {
    earlier.resize(kEarlierKept);
  }
  std::string text = "output_file=" + OneLine(facts.outputFile) + "\n" +
                     "parameter_file=" + OneLine(facts.parameterFile) + "\n" +
                     "imported_at=" + OneLine(facts.when) + "\n";
  for (const ImportedFile& file : earlier) {
    // The time has no tab; a path may.
    text += "earlier=" + OneLine(file.when) + "\t" + OneLine(file.parameterFile) + "\n";
  }
  for (const int section : facts.rejected) {
    text += "rejected=" + std::to_string(section) + "\n";
  }
  // The text comes last because it may hold blanks itself; the three numbers in front of it
  // cannot.
  for (const OddValue& odd : facts.oddValues) {
    text += "odd=" + std::to_string(odd.section) + " " + std::to_string(odd.index) + " " +
            std::to_string(odd.byte) + " " + OneLine(odd.text) + "\n";
  }
  platform::AtomicFileWriter writer;
  // Commit is reached only when creating and writing both succeeded.
  const bool kept = writer.Create(*folder + facts.sha256 + ".txt") &&
                    writer.Write(text.data(), text.size()) && writer.Commit();
  Prune(*folder);
  return kept;
}

// Gives nothing when there is no folder, the hash is not one, or the file cannot be opened. In a
// file that opens, lines may be absent: their fields then keep their defaults.
std::optional<ImportFacts> ImportFactsOf(const std::string& sha256) {
  const std::optional<std::string> folder = FactsFolder();
  if (!folder || !platform::IsSha256Text(sha256)) {
    return std::nullopt;
  }
  const platform::UniqueHandle file = platform::OpenForReading(*folder + sha256 + ".txt");
  if (!file) {
    return std::nullopt;
  }
  ImportFacts facts;
  facts.sha256 = sha256;
  const std::string text = platform::ReadUpTo(file, 1024 * 1024);
  // rest and the views cut from it point into text, which must stay unchanged while they are in
  // use.
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // The first equals sign divides the line, so a value such as a path may contain more of them.
    // Lines without one, and names not known below, are passed over.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (name == "output_file") {
      facts.outputFile = value;
    } else if (name == "parameter_file") {
      facts.parameterFile = value;
    } else if (name == "imported_at") {
      facts.when = value;
    } else if (name == "earlier") {
      // The first tab ends the time, and later ones belong to the path. The line holds the time
      // first, while ImportedFile takes the path first, so the two halves change places.
      const size_t tab = value.find('\t');
      if (tab != std::string_view::npos) {
        facts.earlier.push_back(
            {std::string(value.substr(tab + 1)), std::string(value.substr(0, tab))});
      }
    } else if (name == "rejected") {
      facts.rejected.push_back(Number(value));
    } else if (name == "odd") {
      // section index byte text
      OddValue odd;
      std::string_view fields = value;
      int* numbers[] = {&odd.section, &odd.index, nullptr};
      int byte = 0;
      numbers[2] = &byte;
      // Each round takes one number and the blank after it. From "3 12 255 some text" come section
      // 3, index 12 and byte 255, and "some text" is left as the text with its blank.
      for (int* number : numbers) {
        const size_t blank = fields.find(' ');
        *number = Number(fields.substr(0, blank));
        fields.remove_prefix(blank == std::string_view::npos ? fields.size() : blank + 1);
      }
      odd.byte = static_cast<std::uint8_t>(byte);
      odd.text = fields;
      // Facts kept by an older version name values 97 to 100 too: they reach no device.
      if (odd.reachesDevice()) {
        facts.oddValues.push_back(std::move(odd));
      }
    }
  }
  return facts;
}

}  // namespace q73::conversion
