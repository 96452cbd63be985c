/*
 * Runs an import from the parameter file to the written HEX file and chooses where that file goes
 * by default. The parameter file is read and converted, rejected sections are reported, the
 * template is patched, and only then are the facts filled in from what was written. A failure to
 * read or to patch ends the import with its error and leaves the facts empty.
 */
#include "conversion/parameter_import.h"

#include "conversion/parameter_text_file.h"
#include "conversion/template_patch.h"
#include "conversion/texts.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system_identity.h"

namespace q73::conversion {

namespace {

// Tries by creating a file beside the path and removing it again, so the answer comes from the
// system itself and the output file is not touched.
bool FolderTakesNewFile(const std::string& path) {
  std::optional<platform::NewFile> probe = platform::CreateFileBeside(path);
  if (!probe) {
    return false;
  }
  probe->handle.Reset();  // Windows removes no file that is still open.
  platform::RemoveFile(probe->path);
  return true;
}

}  // namespace

std::optional<std::string> UserDataFolder() {
  const std::optional<std::string> home = platform::UserDataHome();
  if (!home) {
    return std::nullopt;
  }
  return *home + std::string(kUserDataFolderName) + platform::kPathSeparator;
}

std::string DefaultOutputPath(const std::string& programFolder) {
  const std::string besideProgram = programFolder + std::string(kOutputFileName);
  if (FolderTakesNewFile(besideProgram)) {
    return besideProgram;
  }
  const std::optional<std::string> folder = UserDataFolder();
  // With no usable user folder the path beside the program is returned although the trial there
  // failed: the caller gets a path in every case, not proof that it can be written.
  if (!folder) {
    return besideProgram;
  }
  const std::string inUserFolder = *folder + std::string(kOutputFileName);
  if (platform::CreateFolders(*folder) && FolderTakesNewFile(inUserFolder)) {
    return inUserFolder;
  }
  return besideProgram;
}

ParameterRecordList ReadParameterRecords(const std::string& parameterFile) {
  const ParameterText text = ReadParameterTextFile(parameterFile);
  if (!text.ok) {
    ParameterRecordList unread;
    unread.error = text.error;
    return unread;
  }
  ParameterRecordList list = CollectParameterRecords(text.text);
  // The conversion sees only the text; the path is known here, so the message is built anew with
  // it.
  if (list.notParameterText) {
    list.error = NotAParameterFileText(parameterFile);
  }
  return list;
}

ImportResult ImportParameterFile(const ImportFiles& files,
                                 const std::function<void(const SectionRejection&)>& onRejected) {
  ImportResult result;
  const ParameterRecordList list = ReadParameterRecords(files.parameterFile);
  if (!list.ok) {
    result.error = list.error;
    return result;
  }
  // Called before anything is written, in section order. The callback must not be empty: calling
  // an empty std::function throws.
  for (const SectionRejection& rejection : list.rejections) {
    onRejected(rejection);
  }
  result.rejectedSections = static_cast<int>(list.rejections.size());
  PatchSummary written;
  const FileResult patched =
      PatchTemplateFile(files.templateFile, files.outputFile, list.records, &written);
  if (!patched.ok) {
    result.error = patched.error;
    return result;
  }
  // The hash comes from the patching, so it belongs to the bytes written. The paths go through
  // KeptPath first, as these facts are stored.
  result.facts.sha256 = written.sha256;
  result.facts.outputFile = KeptPath(files.outputFile, files.kept);
  result.facts.parameterFile = KeptPath(files.parameterFile, files.kept);
  result.facts.when = platform::LocalIsoTime(std::chrono::system_clock::now());
  for (const SectionRejection& rejection : list.rejections) {
    result.facts.rejected.push_back(rejection.section);
  }
  result.facts.oddValues = list.oddValues;
  // Kept beside the facts, not in them: these values are not in the output, so they say nothing
  // about its bytes.
  result.oddValuesNotBurnt = list.oddValuesNotBurnt;
  // A help for later burns; the import stands without it. An output in which no line differs
  // from the template's (no section converted, or only the template's own values) is the blank
  // template, whoever burns it, not this parameter file: what it found must not stick to it.
  if (written.linesChanged > 0) {
    KeepImportFacts(result.facts);
  }
  result.ok = true;
  return result;
}

}  // namespace q73::conversion
