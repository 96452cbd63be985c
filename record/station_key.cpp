/*
 * Gives a station a signing key and lets others check what it signed. LoadOwnKey reads the
 * protected secret from the machine's or user's data folder, or makes one, and SignatureField
 * signs a line's text with it. PublishOwnKey writes the public half as PEM into the stations
 * folder beside the record, where PublishedKeys collects a station's present and earlier keys into
 * a ring for CheckSignature. A key is named by the start of its fingerprint, the hash of its DER
 * form, so signer and checker must derive it alike. Keys once loaded are shared through a map
 * under a mutex.
 */
#include "record/station_key.h"

#include <algorithm>
#include <mutex>

#include "conversion/parameter_import.h"
#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "record/record_file.h"
#include "record/texts.h"

namespace q73::record {

namespace {

constexpr std::string_view kKeyFileName = "station-key.bin";
constexpr std::string_view kPemExtension = ".pem";
constexpr std::string_view kPemBegin = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kPemEnd = "-----END PUBLIC KEY-----";
// A character's place here is its 6-bit value, which both directions of the conversion rely on.
// The array also holds a closing zero, so searches stop at 64.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The DER of a P-256 SubjectPublicKeyInfo up to its point.
constexpr std::string_view kPublicKeyInfoPrefix(
    "\x30\x59\x30\x13\x06\x07\x2a\x86\x48\xce\x3d\x02\x01\x06\x08\x2a\x86\x48\xce\x3d\x03\x01\x07"
    "\x03\x42\x00",
    26);

// The prefix ends in a zero byte, which is why its length of 26 is given outright: built from the
// literal alone, the view would stop before that byte.
std::string PublicKeyInfo(std::string_view point) {
  return std::string(kPublicKeyInfoPrefix) + std::string(point);
}

// Three bytes become four characters, and a short last group is padded with '='. The single byte
// 77 gives the indexes 19 and 16, so "TQ==".
std::string Base64(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size())
      value |= static_cast<unsigned char>(bytes[i + 2]);
    text += kBase64[(value >> 18) & 63];
    text += kBase64[(value >> 12) & 63];
    text += i + 1 < bytes.size() ? kBase64[(value >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kBase64[value & 63] : '=';
  }
  return text;
}

// Padding and line breaks are skipped wherever they stand, while any other character outside the
// alphabet fails the whole text. "TQ==" gathers 12 bits: the upper 8 give back 77, and the 4 left
// over are dropped.
std::optional<std::string> FromBase64(std::string_view text) {
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=' || c == '\r' || c == '\n' || c == ' ') {
      continue;
    }
    const char* at = std::find(kBase64, kBase64 + 64, c);
    if (at == kBase64 + 64) {
      return std::nullopt;
    }
    // Bits already written out stay in the upper part of value and are shifted off its end in
    // time; the unsigned type makes that well defined, and the mask below keeps them out of the
    // byte.
    value = (value << 6) | static_cast<unsigned>(at - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return bytes;
}

// Takes lower-case digits alone: "4d" gives 4 * 16 + 13 = 77, but "4D" fails, as does an odd
// length. Empty text gives empty bytes, not a failure.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) {
    return std::nullopt;
  }
  std::string bytes;
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// The flag tells whether the file could be opened, so a caller can tell an empty file from one
// that is missing or closed to it; the bytes returned are empty in both cases.
std::string ReadWholeFile(const std::string& path, bool* read = nullptr) {
  const platform::UniqueHandle file = platform::OpenForReading(path);
  std::string bytes;
  if (read != nullptr) {
    *read = static_cast<bool>(file);
  }
  if (!file) {
    return bytes;
  }
  char block[4096];
  for (std::ptrdiff_t count; (count = platform::ReadSome(file, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<size_t>(count));
    if (bytes.size() > 64 * 1024) {
      break;  // No key is that long.
    }
  }
  return bytes;
}

// Writes a file for everyone to read; 0 or the system's reason.
unsigned long WritePublished(const std::string& path, std::string_view bytes) {
  unsigned long cause = 0;
  if (!platform::CreateFolders(platform::DirectoryOf(path), &cause)) {
    return cause;
  }
  platform::AtomicFileWriter writer;
  if (!writer.Create(path) || !writer.Write(bytes.data(), bytes.size()) || !writer.Commit()) {
    writer.Discard();
    // A writer that failed without a system code is reported as 1, because 0 means success to the
    // caller.
    return writer.error() != 0 ? writer.error() : 1;
  }
  return 0;
}

std::string KeyId(std::string_view fingerprint) {
  return std::string(fingerprint.substr(0, kKeyIdSize));
}

}  // namespace

// Hashes the whole DER form, not the bare point, so the result equals a hash of the decoded PEM
// body. It is empty when hashing fails.
std::string KeyFingerprint(std::string_view publicPoint) {
  return platform::Sha256OfBytes(PublicKeyInfo(publicPoint)).value_or("");
}

std::string PublicKeyPem(std::string_view publicPoint) {
  const std::string text = Base64(PublicKeyInfo(publicPoint));
  std::string pem = std::string(kPemBegin) + "\n";
  // Lines hold 64 characters. With a point of 65 bytes the DER has 26 + 65 = 91 bytes, which makes
  // 124 characters: one line of 64 and one of 60.
  for (size_t i = 0; i < text.size(); i += 64) {
    pem += text.substr(i, 64) + "\n";
  }
  return pem + std::string(kPemEnd) + "\n";
}

// The reverse of PublicKeyPem; text outside the two markers is ignored. The point returned keeps
// its leading 0x04, the mark of an uncompressed point, since PublicKeyInfo expects it there.
std::optional<std::string> PointOfPem(std::string_view pem) {
  const size_t begin = pem.find(kPemBegin);
  const size_t end = pem.find(kPemEnd);
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) {
    return std::nullopt;
  }
  const size_t from = begin + kPemBegin.size();
  const std::optional<std::string> der = FromBase64(pem.substr(from, end - from));
  if (!der || der->size() != kPublicKeyInfoPrefix.size() + platform::kPublicPointSize ||
      !der->starts_with(kPublicKeyInfoPrefix) || (*der)[kPublicKeyInfoPrefix.size()] != '\x04') {
    return std::nullopt;
  }
  return der->substr(kPublicKeyInfoPrefix.size());
}

// The machine's folder comes first, so that its users share one key; the user's own folder is the
// fallback. Empty when there is neither, which LoadOwnKey reports as an error.
std::string OwnKeyPath() {
  if (const std::optional<std::string> machine = platform::MachineDataFolder()) {
    return *machine + std::string(kKeyFileName);
  }
  const std::optional<std::string> user = conversion::UserDataFolder();
  return user ? *user + std::string(kKeyFileName) : std::string();
}

// Tries the keys already loaded, then the file, and makes a new key last, when make is set. The
// error text is written on failure alone.
std::optional<OwnKey> LoadOwnKey(bool make, std::string* error) {
  // Read once per place and program: every line signed by the same key.
  static std::mutex mutex;
  static std::map<std::string, OwnKey> loaded;
  // Held through the whole call, so two threads that find no key cannot both make one and
  // overwrite each other's file.
  const std::lock_guard<std::mutex> lock(mutex);
  auto fail = [&](std::string why) -> std::optional<OwnKey> {
    if (error != nullptr) {
      *error = std::move(why);
    }
    return std::nullopt;
  };
  const std::string path = OwnKeyPath();
  if (path.empty()) {
    return fail(std::string(kNoKeyPlace));
  }
  // A key removed meanwhile is no longer this station's: read or made again, and told.
  if (const auto known = loaded.find(path);
      known != loaded.end() && platform::IsExistingFile(path)) {
    return known->second;
  }
  bool read = false;
  const std::string sealed = ReadWholeFile(path, &read);
  if (read) {
    const std::optional<std::string> secret = platform::UnprotectForMachine(sealed);
    std::optional<platform::SigningKey> key =
        secret ? platform::SigningKeyFrom(*secret) : std::nullopt;
    // A file that opens but yields no key ends the call even when make is set: replacing it would
    // lose the key that earlier lines were signed with.
    if (!key) {
      return fail(KeyUnreadableText(path));
    }
    OwnKey own{std::move(*key), "", path, false};
    own.fingerprint = KeyFingerprint(own.key.publicPoint);
    return loaded[path] = own;
  }
  // The file is there but could not be opened. Without this check it would pass for a missing one,
  // and a new key could be written over it.
  if (platform::IsExistingFile(path)) {
    return fail(path + "(" + platform::SystemErrorText(platform::LastSystemError()) + ")");
  }
  if (!make) {
    return fail(std::string(kNoKeyYet));
  }
  std::optional<platform::SigningKey> key = platform::NewSigningKey();
  const std::optional<std::string> protectedSecret =
      key ? platform::ProtectForMachine(key->secret) : std::nullopt;
  unsigned long cause = 0;
  if (!protectedSecret) {
    return fail(std::string(kKeyCannotBeMade));
  }
  if (!platform::CreateFolders(platform::DirectoryOf(path), &cause) ||
      !platform::WritePrivateFile(path, *protectedSecret)) {
    return fail(path + "(" +
                platform::SystemErrorText(cause != 0 ? cause : platform::LastSystemError()) + ")");
  }
  OwnKey own{std::move(*key), "", path, true};
  own.fingerprint = KeyFingerprint(own.key.publicPoint);
  loaded[path] = own;
  loaded[path].made = false;  // Made once: later loads in this program find it there.
  // This copy still has made set, unlike the one kept in the map. PublishOwnKey needs that to keep
  // the earlier public key, so the result of this very call is the one to hand to it.
  return own;
}

// Cuts at the last comma, so "a,b,c" gives "a,b"; a body without a comma is returned whole.
std::string_view SignedPart(std::string_view body) {
  const size_t comma = body.rfind(',');
  return comma == std::string_view::npos ? body : body.substr(0, comma);
}

// The text signed is before, a line feed, then signedPart; CheckSignature must join them the same
// way. If signing fails the field is empty, which CheckSignature reads as unsigned.
std::string SignatureField(const OwnKey& key, std::string_view before,
                           std::string_view signedPart) {
  const std::optional<std::string> signature =
      platform::SignMessage(key.key, std::string(before) + "\n" + std::string(signedPart));
  return signature ? KeyId(key.fingerprint) + ":" + platform::HexText(*signature) : std::string();
}

// Returns the first match in the ring's order, where PublishedKeys puts the current key in front.
// An empty id would match any key, so callers pass a full one. The pointer leads into the ring and
// must not outlive it.
const StationKey* KeyRing::Find(std::string_view keyId) const {
  for (const StationKey& key : keys) {
    if (key.fingerprint.starts_with(keyId)) {
      return &key;
    }
  }
  return nullptr;
}

SignatureState CheckSignature(const KeyRing& keys, std::string_view before,
                              std::string_view signedPart, std::string_view field,
                              std::string* fingerprint) {
  if (field.empty()) {
    return SignatureState::kUnsigned;
  }
  const size_t colon = field.find(':');
  // Also catches a field without a colon, as npos differs from the id's size too.
  if (colon != kKeyIdSize) {
    return SignatureState::kDoesNotHold;
  }
  const StationKey* key = keys.Find(field.substr(0, colon));
  if (key == nullptr) {
    return SignatureState::kUnknownKey;
  }
  // Set as soon as the key is known, so the caller learns whose key was named even when the
  // signature then fails.
  if (fingerprint != nullptr) {
    *fingerprint = key->fingerprint;
  }
  const std::optional<std::string> signature = FromHex(field.substr(colon + 1));
  return signature &&
                 platform::SignatureHolds(
                     key->point, std::string(before) + "\n" + std::string(signedPart), *signature)
             ? SignatureState::kHolds
             : SignatureState::kDoesNotHold;
}

// Joined without a separator, so recordFolder must already end with one.
std::string StationsFolder(const std::string& recordFolder) {
  return recordFolder + "stations" + platform::kPathSeparator;
}

KeyRing PublishedKeys(const std::string& recordFolder, std::string_view station) {
  KeyRing ring;
  const std::string folder = StationsFolder(recordFolder);
  const std::string current = std::string(station) + std::string(kPemExtension);
  std::vector<std::string> names = platform::FilesIn(folder);
  // Makes the order of earlier keys independent of how the folder is listed.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // <station>.pem, or <station>.<key id>.pem.
    const bool isCurrent = name == current;
    // The length is compared first, which keeps the substr below in range. The id must be hex so
    // that another station whose name merely begins alike is left out: for station "A1", the file
    // "A1.B.pem" belongs to station "A1.B". The id in the name just selects the file; the
    // fingerprint is computed from the key inside.
    const bool earlier = name.size() == station.size() + 1 + kKeyIdSize + kPemExtension.size() &&
                         name.starts_with(std::string(station) + ".") &&
                         name.ends_with(kPemExtension) &&
                         FromHex(std::string_view(name).substr(station.size() + 1, kKeyIdSize));
    if (!isCurrent && !earlier) {
      continue;
    }
    const std::optional<std::string> point = PointOfPem(ReadWholeFile(folder + name));
    if (!point) {
      continue;
    }
    StationKey key{*point, KeyFingerprint(*point), isCurrent};
    if (isCurrent) {
      ring.keys.insert(ring.keys.begin(), std::move(key));
    } else {
      ring.keys.push_back(std::move(key));
    }
  }
  return ring;
}

// Returns the messages to show, none when all went well. A missing file is written without a word.
std::vector<std::string> PublishOwnKey(const std::string& recordFolder, std::string_view station,
                                       const OwnKey& key) {
  std::vector<std::string> said;
  const std::string folder = StationsFolder(recordFolder);
  const std::string path = folder + std::string(station) + std::string(kPemExtension);
  const std::string pem = PublicKeyPem(key.key.publicPoint);
  bool read = false;
  const std::string published = ReadWholeFile(path, &read);
  const std::optional<std::string> point = read ? PointOfPem(published) : std::nullopt;
  // Points are compared, not text, so a file that differs in its line breaks alone is left as it
  // is.
  if (point && *point == key.key.publicPoint) {
    return said;
  }
  if (read) {
    // A key just made explains the difference, so the old PEM is kept under its key id, in the
    // name form PublishedKeys looks for. A different key otherwise, or a file that holds no
    // readable key, is told to the caller. In both cases the station's own key then takes the
    // file's place.
    if (key.made && point) {
      // The key this station had before it was installed anew: what it signed still verifies.
      const std::string earlier = folder + std::string(station) + "." +
                                  KeyId(KeyFingerprint(*point)) + std::string(kPemExtension);
      if (!platform::IsExistingFile(earlier)) {
        WritePublished(earlier, published);
      }
    } else {
      said.push_back(PublishedKeyDiffersText(path));
    }
  }
  if (const unsigned long cause = WritePublished(path, pem); cause != 0) {
    said.push_back(KeyNotPublishedText(path, platform::SystemErrorText(cause)));
    return said;
  }
  return said;
}

}  // namespace q73::record
