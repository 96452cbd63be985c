#include <windows.h>

#include <bcrypt.h>

#include "platform/file_system.h"
#include "platform/sha256.h"

namespace q73::platform {

namespace {

class HashHandles {
 public:
  ~HashHandles() {
    if (hash != nullptr) {
      BCryptDestroyHash(hash);
    }
    if (algorithm != nullptr) {
      BCryptCloseAlgorithmProvider(algorithm, 0);
    }
  }
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

}  // namespace

std::optional<std::string> Sha256OfFile(const std::string& path) {
  const UniqueHandle file = OpenForReading(path);
  if (!file) {
    return std::nullopt;
  }
  HashHandles handles;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&handles.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !BCRYPT_SUCCESS(
          BCryptCreateHash(handles.algorithm, &handles.hash, nullptr, 0, nullptr, 0, 0))) {
    return std::nullopt;
  }
  unsigned char block[64 * 1024];
  for (;;) {
    const std::ptrdiff_t count = ReadSome(file, block, sizeof block);
    if (count < 0) {
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    if (!BCRYPT_SUCCESS(BCryptHashData(handles.hash, block, static_cast<ULONG>(count), 0))) {
      return std::nullopt;
    }
  }
  unsigned char digest[32];
  if (!BCRYPT_SUCCESS(BCryptFinishHash(handles.hash, digest, sizeof digest, 0))) {
    return std::nullopt;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0x0F]);
  }
  return hex;
}

}  // namespace q73::platform
