// ECDSA P-256 by the system's own cryptography (CNG BCrypt on Windows, OpenSSL's libcrypto
// elsewhere): a station's key pair, its signature over a message's SHA-256, and how its secret
// half is kept on the machine.
//
// A public key is its uncompressed point (0x04, X, Y: 65 bytes), the same on every system; a
// signature is r and s, 32 bytes each. The secret is in the form of the system that made it
// and never leaves the machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace q73::platform {

inline constexpr size_t kPublicPointSize = 65;
inline constexpr size_t kSignatureSize = 64;

struct SigningKey {
  std::string secret;       // As the system exports it; kept protected (ProtectForMachine).
  std::string publicPoint;  // 0x04, X, Y.
};

// A new key pair; nothing when the system cannot make one.
std::optional<SigningKey> NewSigningKey();
// The key pair whose secret NewSigningKey gave; nothing when it is no such secret.
std::optional<SigningKey> SigningKeyFrom(std::string secret);
// The signature of message's SHA-256 by key; nothing when signing failed.
std::optional<std::string> SignMessage(const SigningKey& key, std::string_view message);
// Whether signature is one of message by the key whose public point is given.
bool SignatureHolds(std::string_view publicPoint, std::string_view message,
                    std::string_view signature);

// Bytes sealed so that only this machine can open them again (DPAPI for the machine on
// Windows). Elsewhere they stay as they are: the file's mode is what keeps them.
std::optional<std::string> ProtectForMachine(std::string_view bytes);
std::optional<std::string> UnprotectForMachine(std::string_view sealed);

// The program's machine-wide folder, ending with a separator: %ProgramData%\Q73_Fit on
// Windows (made when missing); elsewhere /var/lib/q73fit when an administrator made it and it
// can be written. Nothing otherwise.
std::optional<std::string> MachineDataFolder();

// Writes a whole file that only its owner may read and write (mode 0600 on POSIX), replacing
// what was there only once it is whole.
bool WritePrivateFile(const std::string& path, std::string_view bytes);

}  // namespace q73::platform
