#include "programming/burn_checks.h"

#include "conversion/line_file.h"
#include "conversion/six_memories.h"
#include "conversion/texts.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "programming/texts.h"
#include "record/device_history.h"

namespace q73::programming {

namespace {

bool HoldsAMemory(const conversion::HexContent& content) {
  for (const conversion::Memory& memory : content.memories) {
    for (const auto& byte : memory) {
      if (byte) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

BurnCheck CheckBeforeBurn(const BurnCheckRequest& request) {
  BurnCheck check;
  const platform::UniqueHandle file = platform::OpenForReading(request.hexPath);
  const std::optional<std::string> sha256 = file ? platform::Sha256Of(file) : std::nullopt;
  if (!sha256) {
    const unsigned long cause = platform::LastSystemError();
    check.error =
        platform::IsExistingFile(request.hexPath)
            ? conversion::FileFailure(conversion::kReadFileFailed, request.hexPath, cause).error
            : std::string(conversion::kNoSuchFile) + request.hexPath;
    return check;
  }
  check.sha256 = *sha256;
  if (platform::Sha256OfFile(request.templatePath) == check.sha256) {
    check.doubts.push_back(std::string(kBlankTemplate));
  } else {
    const conversion::HexContent content = conversion::ReadHexContent(request.hexPath);
    if (!content.ok) {
      check.doubts.push_back(NotIntelHexDoubt(content.error));
    } else if (!HoldsAMemory(content)) {
      check.doubts.push_back(std::string(kNoMemoriesDoubt));
    }
  }
  if (request.knownImport && request.knownImport->sha256 == check.sha256) {
    check.import = request.knownImport;
  } else {
    check.import = conversion::ImportFactsOf(check.sha256);
  }
  if (check.import) {
    if (!check.import->rejected.empty()) {
      check.doubts.push_back(conversion::MemoryNames(check.import->rejected) +
                             std::string(kKeptTemplateValues));
    }
    for (const std::string& line : conversion::OddValueLines(check.import->oddValues)) {
      check.doubts.push_back(line + std::string(kSentenceEnd));
    }
  }
  if (request.device && !request.recordFolder.empty()) {
    const std::optional<record::BurnRecord> deviceHolds =
        record::LastSuccessfulBurn(request.recordFolder, request.device->serial);
    if (deviceHolds && deviceHolds->sha256 != check.sha256) {
      check.doubts.push_back(BurntBeforeDoubt(
          request.device->serial, deviceHolds->startTime, deviceHolds->computer,
          platform::FileNameOf(deviceHolds->hexPath), deviceHolds->sha256.substr(0, 12)));
    } else if (deviceHolds) {
      check.note = kSameBytesAgain;
    }
  }
  return check;
}

BurnRequest BurnOfChecked(const std::string& hexPath, const BurnCheck& check,
                          const std::optional<DeviceSerial>& device) {
  BurnRequest request;
  request.hexPath = hexPath;
  request.expectedSha256 = check.sha256;
  request.note = check.doubts.empty() ? check.note : ConfirmedNote(check);
  if (check.import) {
    request.parameterFile = conversion::ParameterFilesText(*check.import);
    request.parameterFileSha256 = check.import->sha256;
  }
  if (device) {
    request.serial = device->serial;
    request.gtin = device->gtin;
    request.lot = device->lot;
  }
  return request;
}

std::string BurnQuestion(const BurnCheck& check) {
  std::string question;
  for (const std::string& doubt : check.doubts) {
    question += doubt + "\n";
  }
  if (!question.empty()) {
    question.pop_back();
  }
  return question + std::string(kBurnAnyway);
}

std::string ConfirmedNote(const BurnCheck& check) {
  std::string note(kConfirmedNote);
  for (const std::string& doubt : check.doubts) {
    note += doubt;
  }
  return note;
}

}  // namespace q73::programming
