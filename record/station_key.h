// A station's key: an ECDSA P-256 key pair that the station makes at its first burn, with which
// it signs every line it writes into its record and its journals, so that a line that anyone
// else writes into the shared folder (rewritten, chained anew, planted as a journal) shows.
//
// The secret half stays on the machine: in the program's machine-wide folder
// (platform::MachineDataFolder), else in the user's data folder, as station-key.bin (sealed for
// the machine on Windows, mode 0600 elsewhere). The public half is published in the record's
// folder as stations/<computer>.pem; a key that a new one replaced (a station installed anew)
// stays published as stations/<computer>.<key id>.pem, so that the lines it signed still verify.
//
// A key's fingerprint is the SHA-256 of its SubjectPublicKeyInfo (DER), 64 hex digits, which
// people note on paper and pin (verify-record --key); its id, the first 16 of them, says in a
// signature which key made it.
//
// 签名 is "<key id>:<r and s in 128 hex digits>", over the line's predecessor's chain, a line
// feed, and the line up to the comma before its 签名. A journal's lines are signed the same way
// after the word journal in place of a chain.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/signing_key.h"

namespace q73::record {

// From this many columns on a line has a 签名 (before its 链).
inline constexpr size_t kFirstSignedColumnCount = 20;
inline constexpr size_t kKeyIdSize = 16;

// The SHA-256 of the key's SubjectPublicKeyInfo, 64 lower-case hex digits.
std::string KeyFingerprint(std::string_view publicPoint);
// The key in PEM ("-----BEGIN PUBLIC KEY-----"), and back; nothing for any other text.
std::string PublicKeyPem(std::string_view publicPoint);
std::optional<std::string> PointOfPem(std::string_view pem);

// This station's key, as it was loaded or made.
struct OwnKey {
  platform::SigningKey key;
  std::string fingerprint;
  std::string path;   // Of its secret.
  bool made = false;  // Made by this program, now.
};
// Where this station's secret is: station-key.bin in the machine-wide folder, else in the
// user's data folder; empty when neither can be told.
std::string OwnKeyPath();
// This station's key; when it has none and make is set, a new one, kept. Nothing, with the
// reason in error, when there is none or it cannot be read or made.
std::optional<OwnKey> LoadOwnKey(bool make, std::string* error = nullptr);

// The part of a body that its signature covers: the body up to the comma before its 签名.
std::string_view SignedPart(std::string_view body);
// The 签名 of a line by key, after the chain (or journal name) before it; empty when signing
// failed.
std::string SignatureField(const OwnKey& key, std::string_view before, std::string_view signedPart);

// A station's published keys (or those of them pinned).
struct StationKey {
  std::string point;
  std::string fingerprint;
  bool current = false;  // The one in stations/<computer>.pem.
};
struct KeyRing {
  std::vector<StationKey> keys;
  const StationKey* Find(std::string_view keyId) const;
};
enum class SignatureState { kHolds, kUnsigned, kUnknownKey, kDoesNotHold };
// Whether a 签名 is one of the ring's keys over the line's part after before; keyId gets the
// id it names.
SignatureState CheckSignature(const KeyRing& keys, std::string_view before,
                              std::string_view signedPart, std::string_view field,
                              std::string* fingerprint = nullptr);

// stations/ in the record's folder (which ends with a separator), ending with a separator.
std::string StationsFolder(const std::string& recordFolder);
// The keys a station (its name as ComputerFileName writes it) published: stations/<station>.pem
// first, then those that a new key replaced.
KeyRing PublishedKeys(const std::string& recordFolder, std::string_view station);
// Puts this station's public key into stations/<station>.pem unless it is there already: a
// key published there that is not this station's is said (and, when this key was made now, kept
// as an earlier one). station: whose record the key signs, as its file's name says it (this
// computer's). What the log says of it.
std::vector<std::string> PublishOwnKey(const std::string& recordFolder, std::string_view station,
                                       const OwnKey& key);

}  // namespace q73::record
