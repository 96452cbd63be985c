/*
 * Decides what stands in the way of burning a HEX file and turns the answer into a burn request.
 * CheckBeforeBurn hashes the file first, since the later steps compare against that hash, then
 * fills one BurnCheck: an error or a lot refusal ends it early, while doubts are collected.
 * BurnOfChecked carries the hash, the import and the device over into the request. BurnQuestion
 * and ConfirmedNote read the same list of doubts, one for asking and one for the record.
 */
#include "programming/burn_checks.h"

#include <algorithm>
#include <chrono>

#include "conversion/line_file.h"
#include "conversion/six_memories.h"
#include "conversion/texts.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "programming/lot_checks.h"
#include "programming/texts.h"
#include "record/device_history.h"

namespace q73::programming {

namespace {

// A single set entry in one memory is enough; with no memories, or with no entry set, the answer
// is false.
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

// A record's start time as this computer's local date and time, to the minute.
std::string LocalMinute(const std::string& startTime) {
  // A start time that cannot be read is shown as it was recorded.
  const std::optional<long long> seconds = record::StartSeconds(startTime);
  if (!seconds) {
    return startTime;
  }
  const std::string local = platform::LocalIsoTime(std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(*seconds))));
  // Turns 2026-12-15T08:04:30 into 2026-12-15 08:04: ten characters of date, then five from index
  // 11, past the T. A shorter text is returned whole, so substr stays in range.
  return local.size() >= 16 ? local.substr(0, 10) + " " + local.substr(11, 5) : local;
}

std::string EarlierBurn(const record::BurnRecord& burn) {
  return EarlierBurnText(LocalMinute(burn.startTime), burn.computer, burn.user,
                         platform::FileNameOf(burn.hexPath),
                         platform::FileNameOf(burn.parameterFile));
}

// The device burnt before: with other bytes a doubt, with the same a note. Where the record
// holds several devices it may be (device_history.h), it cannot tell which: a doubt naming each,
// unless every one of them holds these bytes already.
void CheckDevice(const BurnCheckRequest& request, BurnCheck& check) {
  // Needs request.device set and check.sha256 and check.import already filled, so the call must
  // stay after those steps in CheckBeforeBurn.
  const DeviceSerial& device = *request.device;
  std::vector<record::KnownDevice> devices =
      record::KnownDevices(request.recordFolder, device.serial, device.gtin);
  // Devices without a success drop out, so lastSuccess can be dereferenced from here on, and a
  // device whose attempts all failed raises neither a doubt nor a note.
  std::erase_if(devices, [](const record::KnownDevice& known) { return !known.lastSuccess; });
  const bool otherBytes = std::any_of(devices.begin(), devices.end(), [&](const auto& known) {
    return known.lastSuccess->sha256 != check.sha256;
  });
  std::string doubt;
  if (otherBytes && devices.size() == 1) {
    const record::BurnRecord& burn = *devices[0].lastSuccess;
    // When the label has no GTIN, the one in the record completes the device's name.
    doubt = BurntBeforeDoubt(
        DeviceNameText(device.serial, device.gtin.empty() ? burn.gtin : device.gtin),
        EarlierBurn(burn));
  } else if (otherBytes) {
    std::string each;
    for (const record::KnownDevice& known : devices) {
      each += (each.empty() ? "" : std::string(kListSeparator)) +
              ProductDeviceText(known.gtin.gtin, EarlierBurn(*known.lastSuccess));
    }
    doubt = SeveralDevicesDoubt(device.serial, devices.size(), each);
  } else if (devices.size() == 1 && !devices[0].gtin.unknown &&
             devices[0].gtin.gtin == device.gtin) {
    check.note = kSameBytesAgain;  // Only where it is this very device.
  }
  // Its last attempt (the device rule's: on any station, journals included) is a success with
  // these bytes: the label may have been scanned again. A failure or an attempt that did not end
  // after it is a retry, asked nothing.
  if (!otherBytes && !devices.empty() && devices[0].state() == record::DeviceState::kBurnt) {
    const record::BurnRecord& burn = *devices[0].lastSuccess;
    const std::string when = LocalMinute(burn.startTime);
    const std::string today =
        platform::LocalIsoTime(std::chrono::system_clock::now()).substr(0, 10);
    const std::string computer = platform::ComputerName();
    // On the day itself, 2026-12-15 08:04 loses its ten date characters and the blank and becomes
    // 08:04; an earlier day keeps its date.
    check.succeededBefore = BurnCheck::EarlierSuccess{
        device.serial, when.starts_with(today) ? when.substr(today.size() + 1) : when,
        burn.computer == computer ? std::string() : burn.computer};
  }
  if (!doubt.empty()) {
    const std::string parameterFile = check.import ? check.import->parameterFile : "";
    check.doubts.push_back(doubt + ThisBurnText(platform::FileNameOf(request.hexPath),
                                                platform::FileNameOf(parameterFile)));
  }
}

}  // namespace

BurnCheck CheckBeforeBurn(const BurnCheckRequest& request) {
  BurnCheck check;
  const platform::UniqueHandle file = platform::OpenForReading(request.hexPath);
  const std::optional<std::string> sha256 = file ? platform::Sha256Of(file) : std::nullopt;
  if (!sha256) {
    // Taken before IsExistingFile is called, as its own system calls could replace the error.
    const unsigned long cause = platform::LastSystemError();
    check.error =
        platform::IsExistingFile(request.hexPath)
            ? conversion::FileFailure(conversion::kReadFileFailed, request.hexPath, cause).error
            : std::string(conversion::kNoSuchFile) + request.hexPath;
    return check;
  }
  check.sha256 = *sha256;
  // A station on a lot burns nothing of another lot, product or file, nor past its target.
  if (!request.lot.empty()) {
    // Both refusals return before doubts are collected, so a refused check holds no doubts, note
    // or import.
    if (!request.recordFolderProblem.empty()) {
      check.lotRefusal = LotsFolderUnusableText(request.recordFolderProblem);
      return check;
    }
    const LotBurnCheck lot =
        CheckLotBeforeBurn(record::ReadLots(request.recordFolder),
                           {request.lot, request.device, check.sha256, request.recordFolder});
    if (!lot.refusal.empty()) {
      check.lotRefusal = lot.refusal;
      return check;
    }
    // Without a note from the lot check lotForRecord stays empty, and AddLotNote then leaves the
    // request alone.
    if (!lot.note.empty()) {
      check.lotForRecord = request.lot;
    }
  }
  // The template is recognised by its hash, and its contents are then not read, so it raises this
  // one doubt and not a second one about empty memories.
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
  // The known import counts only if its hash is that of the file as it is now; for a file changed
  // since, kept facts are looked up by the new hash.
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
    CheckDevice(request, check);
  }
  return check;
}

BurnRequest BurnOfChecked(const std::string& hexPath, const BurnCheck& check,
                          const std::optional<DeviceSerial>& device) {
  BurnRequest request;
  request.hexPath = hexPath;
  request.expectedSha256 = check.sha256;
  // Doubts take the place of the check's own note: a device burnt again with the same bytes, whose
  // import also has odd values, gets only the doubts written.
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
  // Must follow the lines that set note and lot, as it appends to the first and compares the
  // second.
  AddLotNote(request, check);
  return request;
}

void AddLotNote(BurnRequest& request, const BurnCheck& check) {
  // A request that names a different lot keeps it and gets no mark. An equal lot passes, so a
  // second call reaches the search below, which keeps the mark from being added twice.
  if (check.lotForRecord.empty() || (!request.lot.empty() && request.lot != check.lotForRecord)) {
    return;
  }
  request.lot = check.lotForRecord;
  if (request.note.find(kLotFromTheStation) == std::string::npos) {
    request.note += (request.note.empty() ? "" : "; ") + std::string(kLotFromTheStation);
  }
}

std::string BurnQuestion(const BurnCheck& check) {
  std::string question;
  for (const std::string& doubt : check.doubts) {
    question += doubt + "\n";
  }
  // Drops the line end after the last doubt; the test keeps pop_back off an empty string when
  // there are no doubts.
  if (!question.empty()) {
    question.pop_back();
  }
  return question + std::string(kBurnAnyway);
}

// Joins the doubts in the order they were found, with nothing between them.
std::string ConfirmedNote(const BurnCheck& check) {
  std::string note(kConfirmedNote);
  for (const std::string& doubt : check.doubts) {
    note += doubt;
  }
  return note;
}

}  // namespace q73::programming
