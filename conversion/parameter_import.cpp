#include "conversion/parameter_import.h"

#include "conversion/parameter_text_file.h"
#include "conversion/template_patch.h"

namespace q73::conversion {

ImportResult ImportParameterFile(const ImportFiles& files,
                                 const std::function<void(const SectionRejection&)>& onRejected) {
  ImportResult result;
  const ParameterText text = ReadParameterTextFile(files.parameterFile);
  if (!text.ok) {
    result.error = text.error;
    return result;
  }
  const ParameterRecordList list = CollectParameterRecords(text.text);
  if (!list.ok) {
    result.error = list.error;
    return result;
  }
  for (const SectionRejection& rejection : list.rejections) {
    onRejected(rejection);
  }
  result.rejectedSections = static_cast<int>(list.rejections.size());
  const FileResult patched = PatchTemplateFile(files.templateFile, files.outputFile, list.records);
  if (!patched.ok) {
    result.error = patched.error;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace q73::conversion
