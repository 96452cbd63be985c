#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "platform/file_system.h"
#include "platform/sha256.h"

namespace q73::platform {

std::optional<std::string> Sha256OfFile(const std::string& path) {
  const UniqueHandle file = OpenForReading(path);
  if (!file) {
    return std::nullopt;
  }
  // A digest needs nothing of the system's OpenSSL configuration, which a minimal system may
  // not even have (reading a missing one leaves an error behind in the thread's state).
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  // This thread's OpenSSL state goes when the digest is done: burn threads are detached and
  // may still be running as the program ends.
  struct ThreadStateRelease {
    ~ThreadStateRelease() { OPENSSL_thread_stop(); }
  } releaseThreadState;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::nullopt;
  }
  char block[64 * 1024];
  for (;;) {
    const std::ptrdiff_t count = ReadSome(file, block, sizeof block);
    if (count < 0) {
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    EVP_DigestUpdate(context.get(), block, static_cast<size_t>(count));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    return std::nullopt;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace q73::platform
