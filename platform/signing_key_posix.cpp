/*
 * Makes, reads and uses P-256 keys through OpenSSL, with the secret held as DER. Every signature
 * parses the secret again, while verification keeps the last public key it parsed, one per thread.
 * OpenSSL speaks DER for public keys and signatures, so the code converts between that and the
 * bare 65-byte point and 64-byte r and s. Sealing changes nothing here; WritePrivateFile sets the
 * file mode that protects the secret.
 */
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/signing_key.h"

namespace q73::platform {

namespace {

struct FreeKey {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeContext {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct FreeDigestContext {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FreeSignature {
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;

// The DER of a P-256 SubjectPublicKeyInfo up to its point.
constexpr unsigned char kPublicKeyInfoPrefix[] = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

// Encodes the key as a SubjectPublicKeyInfo and cuts off the fixed prefix: 26 bytes of prefix and
// 65 of point make 91. Any other length, a failed encoding included, gives nothing.
std::optional<std::string> PublicPointOf(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  const int length = i2d_PUBKEY(key, &der);
  if (length != static_cast<int>(sizeof kPublicKeyInfoPrefix + kPublicPointSize)) {
    // OpenSSL allocated the buffer, so it is freed on both ways out; after a failed encoding it is
    // still null, which OPENSSL_free accepts.
    OPENSSL_free(der);
    return std::nullopt;
  }
  std::string point(reinterpret_cast<const char*>(der) + sizeof kPublicKeyInfoPrefix,
                    kPublicPointSize);
  OPENSSL_free(der);
  return point;
}

// OpenSSL reports the curve as "prime256v1", its own name for P-256, even for a key made under the
// other name.
bool IsP256(EVP_PKEY* key) {
  char group[32] = {};
  size_t length = 0;
  return EVP_PKEY_is_a(key, "EC") &&
         EVP_PKEY_get_utf8_string_param(key, "group", group, sizeof group, &length) == 1 &&
         std::string_view(group, length) == "prime256v1";
}

Key KeyOfSecret(std::string_view secret) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(secret.data());
  // This parser takes any private key type it recognises, hence the check for P-256 after it. It
  // also moves the pointer it is given, so it gets a local one.
  Key key(d2i_AutoPrivateKey(nullptr, &bytes, static_cast<long>(secret.size())));
  return key && IsP256(key.get()) ? std::move(key) : Key();
}

}  // namespace

std::optional<SigningKey> NewSigningKey() {
  // Has an effect only before OpenSSL has loaded its configuration, so it comes ahead of the first
  // key call.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  const Key key(EVP_EC_gen("P-256"));
  if (!key) {
    return std::nullopt;
  }
  unsigned char* der = nullptr;
  const int length = i2d_PrivateKey(key.get(), &der);
  if (length <= 0) {
    return std::nullopt;
  }
  std::string secret(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
  // Wipes the buffer before freeing it, because it holds the secret.
  OPENSSL_clear_free(der, static_cast<size_t>(length));
  // Read back from its own DER, so a new key passes the same checks as a stored one and gets its
  // public point the same way.
  return SigningKeyFrom(std::move(secret));
}

std::optional<SigningKey> SigningKeyFrom(std::string secret) {
  const Key key = KeyOfSecret(secret);
  std::optional<std::string> point = key ? PublicPointOf(key.get()) : std::nullopt;
  if (!point) {
    return std::nullopt;
  }
  // The secret is moved only now, after the key has been parsed from it.
  return SigningKey{std::move(secret), std::move(*point)};
}

std::optional<std::string> SignMessage(const SigningKey& signingKey, std::string_view message) {
  const Key key = KeyOfSecret(signingKey.secret);
  const std::unique_ptr<EVP_MD_CTX, FreeDigestContext> context(EVP_MD_CTX_new());
  size_t length = 0;
  // The first EVP_DigestSign has no output buffer and only reports the largest size a signature
  // can have.
  if (!key || !context ||
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return std::nullopt;
  }
  std::string der(length, '\0');
  // Here length goes in as the room available and comes out as the bytes written. A DER signature
  // varies in size, so length, not der.size(), bounds the parse below.
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return std::nullopt;
  }
  // DER's (r, s) as the two numbers side by side, as BCrypt gives them.
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  const std::unique_ptr<ECDSA_SIG, FreeSignature> signature(
      d2i_ECDSA_SIG(nullptr, &bytes, static_cast<long>(length)));
  if (!signature) {
    return std::nullopt;
  }
  std::string raw(kSignatureSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(raw.data());
  // Padded on the left to a fixed 32 bytes: an r that fits in 31 gets one leading zero, so s
  // always starts at byte 32.
  if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), out, 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), out + 32, 32) != 32) {
    return std::nullopt;
  }
  return raw;
}

bool SignatureHolds(std::string_view publicPoint, std::string_view message,
                    std::string_view signature) {
  if (publicPoint.size() != kPublicPointSize || signature.size() != kSignatureSize) {
    return false;
  }
  // A record's lines are checked with one key after another: the last one read is kept.
  thread_local std::string lastPoint;
  thread_local Key key;
  // A point that did not parse leaves key null, so it is tried again next time even though
  // lastPoint matches.
  if (!key || lastPoint != publicPoint) {
    std::string info(reinterpret_cast<const char*>(kPublicKeyInfoPrefix),
                     sizeof kPublicKeyInfoPrefix);
    // Prefix and point together are the 91 bytes of a complete SubjectPublicKeyInfo, the reverse
    // of PublicPointOf.
    info += publicPoint;
    const auto* infoBytes = reinterpret_cast<const unsigned char*>(info.data());
    key.reset(d2i_PUBKEY(nullptr, &infoBytes, static_cast<long>(info.size())));
    lastPoint = publicPoint;
  }
  std::unique_ptr<ECDSA_SIG, FreeSignature> numbers(ECDSA_SIG_new());
  if (!key || !numbers) {
    return false;
  }
  const auto* raw = reinterpret_cast<const unsigned char*>(signature.data());
  BIGNUM* r = BN_bin2bn(raw, 32, nullptr);
  BIGNUM* s = BN_bin2bn(raw + 32, 32, nullptr);
  // Once set0 succeeds, numbers owns r and s. They are freed by hand only when it was not reached
  // or refused them; BN_free accepts null.
  if (r == nullptr || s == nullptr || ECDSA_SIG_set0(numbers.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  unsigned char* der = nullptr;
  const int length = i2d_ECDSA_SIG(numbers.get(), &der);
  const std::unique_ptr<EVP_MD_CTX, FreeDigestContext> context(EVP_MD_CTX_new());
  // EVP_DigestVerify returns 1 for a match, 0 for a mismatch and may return a negative number on
  // error, so only exactly 1 counts.
  const bool holds =
      length > 0 && context &&
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
      EVP_DigestVerify(context.get(), der, static_cast<size_t>(length),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  OPENSSL_free(der);
  return holds;
}

std::optional<std::string> ProtectForMachine(std::string_view bytes) {
  return std::string(bytes);
}

std::optional<std::string> UnprotectForMachine(std::string_view sealed) {
  return std::string(sealed);
}

std::optional<std::string> MachineDataFolder() {
  static constexpr char kFolder[] = "/var/lib/q73fit/";
  // The folder is never created here: one that is missing or not writable means there is no
  // machine-wide folder.
  if (!IsDirectory(kFolder) || access(kFolder, W_OK) != 0) {
    return std::nullopt;
  }
  return std::string(kFolder);
}

bool WritePrivateFile(const std::string& path, std::string_view bytes) {
  std::optional<NewFile> file = CreateFileBeside(path);
  if (!file) {
    return false;
  }
  // The mode is set before any byte is written, so the contents never sit in the file under wider
  // rights. The flush comes before the move, so the final name is not given to data still waiting
  // to reach the disk.
  const bool written = fchmod(file->handle.get(), 0600) == 0 &&
                       WriteAll(file->handle, bytes.data(), bytes.size()) &&
                       FlushToDisk(file->handle);
  file->handle = UniqueHandle();
  if (!written || !MoveOver(file->path, path)) {
    // The unfinished file is removed, and whatever was at path stays as it was.
    RemoveFile(file->path);
    return false;
  }
  return true;
}

}  // namespace q73::platform
