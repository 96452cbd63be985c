/*
 * Makes, stores and uses P-256 keys through BCrypt, and seals secrets with DPAPI, all by functions
 * looked up at run time. A secret is BCrypt's private key blob, from which the public point is
 * read directly. Algorithm owns one provider handle and one key; signing builds a fresh one for
 * each call, while verification shares imported keys among threads through a locked map. BCrypt
 * signs digests rather than messages, so both paths hash with Sha256Engine first.
 */
#include <windows.h>

#include <bcrypt.h>
#include <dpapi.h>
#include <shlobj.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256_engine.h"
#include "platform/signing_key.h"
#include "platform/system_library_win32.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

// bcrypt.dll and crypt32.dll are no known DLLs: taken from System32 when first needed.
struct Cng {
  decltype(&BCryptOpenAlgorithmProvider) open =
      SystemFunction<decltype(open)>(L"bcrypt.dll", "BCryptOpenAlgorithmProvider");
  decltype(&BCryptCloseAlgorithmProvider) close =
      SystemFunction<decltype(close)>(L"bcrypt.dll", "BCryptCloseAlgorithmProvider");
  decltype(&BCryptGenerateKeyPair) generate =
      SystemFunction<decltype(generate)>(L"bcrypt.dll", "BCryptGenerateKeyPair");
  decltype(&BCryptFinalizeKeyPair) finalize =
      SystemFunction<decltype(finalize)>(L"bcrypt.dll", "BCryptFinalizeKeyPair");
  decltype(&BCryptExportKey) exportKey =
      SystemFunction<decltype(exportKey)>(L"bcrypt.dll", "BCryptExportKey");
  decltype(&BCryptImportKeyPair) importKey =
      SystemFunction<decltype(importKey)>(L"bcrypt.dll", "BCryptImportKeyPair");
  decltype(&BCryptDestroyKey) destroy =
      SystemFunction<decltype(destroy)>(L"bcrypt.dll", "BCryptDestroyKey");
  decltype(&BCryptSignHash) sign = SystemFunction<decltype(sign)>(L"bcrypt.dll", "BCryptSignHash");
  decltype(&BCryptVerifySignature) verify =
      SystemFunction<decltype(verify)>(L"bcrypt.dll", "BCryptVerifySignature");
  decltype(&CryptProtectData) protect =
      SystemFunction<decltype(protect)>(L"crypt32.dll", "CryptProtectData");
  decltype(&CryptUnprotectData) unprotect =
      SystemFunction<decltype(unprotect)>(L"crypt32.dll", "CryptUnprotectData");
  // Covers the BCrypt functions only. The two from crypt32.dll are checked where they are used, so
  // signing and verifying still work without them.
  bool found() const {
    return open && close && generate && finalize && exportKey && importKey && destroy && sign &&
           verify;
  }
};

const Cng& CngFunctions() {
  static const Cng functions;
  return functions;
}

// The ECDSA P-256 algorithm, and a key of it, closed when they go.
class Algorithm {
 public:
  // A failure here is not reported: handle_ stays null, and Generate and Import then return false.
  Algorithm() : cng_(CngFunctions()) {
    if (cng_.found() &&
        !BCRYPT_SUCCESS(cng_.open(&handle_, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
      handle_ = nullptr;
    }
  }
  ~Algorithm() {
    // The key is destroyed before the provider it belongs to is closed.
    if (key_ != nullptr) {
      cng_.destroy(key_);
    }
    if (handle_ != nullptr) {
      cng_.close(handle_, 0);
    }
  }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;

  // Call either Generate or Import, and once per object, since key_ has room for one key. A
  // generated key cannot be used until it is finalized; if that fails, the destructor still
  // destroys it.
  bool Generate() {
    return handle_ != nullptr && BCRYPT_SUCCESS(cng_.generate(handle_, &key_, 256, 0)) &&
           BCRYPT_SUCCESS(cng_.finalize(key_, 0));
  }
  bool Import(const wchar_t* type, std::string_view blob) {
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(blob.data()));
    return handle_ != nullptr && BCRYPT_SUCCESS(cng_.importKey(handle_, nullptr, type, &key_, bytes,
                                                               static_cast<ULONG>(blob.size()), 0));
  }
  std::optional<std::string> Export(const wchar_t* type) {
    ULONG size = 0;
    // Asked without a buffer, BCrypt gives only the size; the second call fills the blob and sets
    // size to what it wrote.
    if (key_ == nullptr ||
        !BCRYPT_SUCCESS(cng_.exportKey(key_, nullptr, type, nullptr, 0, &size, 0))) {
      return std::nullopt;
    }
    std::string blob(size, '\0');
    if (!BCRYPT_SUCCESS(cng_.exportKey(key_, nullptr, type, reinterpret_cast<PUCHAR>(blob.data()),
                                       size, &size, 0))) {
      return std::nullopt;
    }
    blob.resize(size);
    return blob;
  }
  // The digest is taken by value because BCrypt wants a non-const pointer. No padding is named, as
  // ECDSA has none, and the result is already r and s side by side, 32 bytes each.
  std::optional<std::string> Sign(Sha256Engine::Digest digest) {
    std::string signature(kSignatureSize, '\0');
    ULONG size = 0;
    if (key_ == nullptr ||
        !BCRYPT_SUCCESS(cng_.sign(key_, nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                  reinterpret_cast<PUCHAR>(signature.data()),
                                  static_cast<ULONG>(signature.size()), &size, 0)) ||
        size != kSignatureSize) {
      return std::nullopt;
    }
    return signature;
  }
  bool Verify(Sha256Engine::Digest digest, std::string_view signature) {
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(signature.data()));
    // A signature that does not match is a failure status like any other, so false covers both a
    // mismatch and an error.
    return key_ != nullptr && BCRYPT_SUCCESS(cng_.verify(key_, nullptr, digest.data(),
                                                         static_cast<ULONG>(digest.size()), bytes,
                                                         static_cast<ULONG>(signature.size()), 0));
  }

 private:
  const Cng& cng_;
  BCRYPT_ALG_HANDLE handle_ = nullptr;
  BCRYPT_KEY_HANDLE key_ = nullptr;
};

std::optional<Sha256Engine::Digest> DigestOf(std::string_view message) {
  Sha256Engine engine;
  return engine.Update(message) ? engine.Finish() : std::nullopt;
}

// The point of an exported key blob (its header, X, Y, and for a secret then d).
std::optional<std::string> PointOfBlob(std::string_view blob, ULONG magic) {
  BCRYPT_ECCKEY_BLOB header{};
  // The header is two ULONGs, 8 bytes, so a blob needs at least 72 to hold X and Y.
  if (blob.size() < sizeof header + 64) {
    return std::nullopt;
  }
  // Copied out, since the blob's bytes need not be aligned for the struct.
  std::memcpy(&header, blob.data(), sizeof header);
  if (header.dwMagic != magic || header.cbKey != 32) {
    return std::nullopt;
  }
  // The blob has no 0x04 in front of X and Y. Adding it to the 64 bytes gives the 65-byte point
  // used on every system.
  return "\x04" + std::string(blob.substr(sizeof header, 64));
}

}  // namespace

std::optional<SigningKey> NewSigningKey() {
  Algorithm algorithm;
  if (!algorithm.Generate()) {
    return std::nullopt;
  }
  std::optional<std::string> secret = algorithm.Export(BCRYPT_ECCPRIVATE_BLOB);
  // The point is read from the exported blob, so a new key and a stored one take the same path.
  return secret ? SigningKeyFrom(std::move(*secret)) : std::nullopt;
}

// Works on the blob's bytes alone, without calling BCrypt: the magic must be that of a P-256
// private key and cbKey must be 32.
std::optional<SigningKey> SigningKeyFrom(std::string secret) {
  std::optional<std::string> point = PointOfBlob(secret, BCRYPT_ECDSA_PRIVATE_P256_MAGIC);
  // X, Y and d are 32 bytes each, so with the 8-byte header a secret is exactly 104 bytes.
  if (!point || secret.size() != sizeof(BCRYPT_ECCKEY_BLOB) + 96) {
    return std::nullopt;
  }
  return SigningKey{std::move(secret), std::move(*point)};
}

std::optional<std::string> SignMessage(const SigningKey& key, std::string_view message) {
  Algorithm algorithm;
  const std::optional<Sha256Engine::Digest> digest = DigestOf(message);
  // The secret is imported for this one signature; the key handle goes when algorithm does.
  if (!digest || !algorithm.Import(BCRYPT_ECCPRIVATE_BLOB, key.secret)) {
    return std::nullopt;
  }
  return algorithm.Sign(*digest);
}

bool SignatureHolds(std::string_view publicPoint, std::string_view message,
                    std::string_view signature) {
  if (publicPoint.size() != kPublicPointSize || publicPoint[0] != '\x04' ||
      signature.size() != kSignatureSize) {
    return false;
  }
  // Each key imported once and kept for the program's life (a folder has a few), used by every
  // reader thread: a key is only read by a verification.
  static std::mutex mutex;
  // Never deleted, so a thread still verifying while the program ends does not find the map
  // destroyed.
  static auto* const keys = new std::map<std::string, std::unique_ptr<Algorithm>>();
  Algorithm* algorithm = nullptr;
  {
    // Held through the import too, so two threads that meet a new key together import it once.
    const std::lock_guard<std::mutex> lock(mutex);
    // Adds an empty entry when the point is new; the import below must fill it or take it out
    // again.
    std::unique_ptr<Algorithm>& known = (*keys)[std::string(publicPoint)];
    if (!known) {
      BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
      std::string blob(reinterpret_cast<const char*>(&header), sizeof header);
      // The leading 0x04 is dropped, as the blob has only X and Y after its header: 8 + 64 = 72
      // bytes.
      blob += publicPoint.substr(1);
      auto imported = std::make_unique<Algorithm>();
      if (!imported->Import(BCRYPT_ECCPUBLIC_BLOB, blob)) {
        // Without this an empty entry would stay behind for every point that BCrypt refuses. The
        // reference known is dead from here on.
        keys->erase(std::string(publicPoint));
        return false;
      }
      known = std::move(imported);
    }
    // Usable after the lock is released: an imported key is never erased, and adding others to the
    // map does not move it. Hashing and verifying can therefore run in several threads at once.
    algorithm = known.get();
  }
  const std::optional<Sha256Engine::Digest> digest = DigestOf(message);
  return digest && algorithm->Verify(*digest, signature);
}

std::optional<std::string> ProtectForMachine(std::string_view bytes) {
  const Cng& cng = CngFunctions();
  if (cng.protect == nullptr) {
    return std::nullopt;
  }
  DATA_BLOB in{static_cast<DWORD>(bytes.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
  DATA_BLOB out{};
  // The machine flag ties the seal to this computer rather than to a user, so another account here
  // can open it. The other flag makes the call fail instead of showing a prompt.
  if (!cng.protect(&in, L"Q73_Fit", nullptr, nullptr, nullptr,
                   CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // DPAPI allocates the output, and the caller must release it with LocalFree once it is copied.
  LocalFree(out.pbData);
  return sealed;
}

std::optional<std::string> UnprotectForMachine(std::string_view sealed) {
  const Cng& cng = CngFunctions();
  if (cng.unprotect == nullptr) {
    return std::nullopt;
  }
  DATA_BLOB in{static_cast<DWORD>(sealed.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(sealed.data()))};
  DATA_BLOB out{};
  // No machine flag is needed to open: the sealed data itself records how it was protected. The
  // description stored with it is not asked for.
  if (!cng.unprotect(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // This buffer holds the opened secret, so it is wiped before it is freed.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

std::optional<std::string> MachineDataFolder() {
  wchar_t* folder = nullptr;
  std::optional<std::string> data;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder))) {
    data = Narrow(folder) + "\\Q73_Fit\\";
  }
  // Freed whether or not the call succeeded, as the function requires; null is accepted. The path
  // was copied into data before this.
  CoTaskMemFree(folder);
  // A folder that cannot be made counts as none, so a caller never gets a path that failed here.
  if (data && !CreateFolders(*data)) {
    return std::nullopt;
  }
  return data;
}

bool WritePrivateFile(const std::string& path, std::string_view bytes) {
  // The folder's rights are inherited; the bytes are sealed (ProtectForMachine).
  std::optional<NewFile> file = CreateFileBeside(path);
  if (!file) {
    return false;
  }
  const bool written =
      WriteAll(file->handle, bytes.data(), bytes.size()) && FlushToDisk(file->handle);
  // Closed before the move, because Windows refuses to rename a file that is held open without
  // delete sharing.
  file->handle = UniqueHandle();
  if (!written || !MoveOver(file->path, path)) {
    // The new file is removed whether writing or moving failed; the old one at path has not been
    // written to.
    RemoveFile(file->path);
    return false;
  }
  return true;
}

}  // namespace q73::platform
