/*
 * Computes SHA-256 with BCrypt functions looked up at run time instead of linked. The function
 * table is filled once and shared, while each engine has its own algorithm and hash handles. A
 * single flag carries failure from construction through Update to Finish, so callers need only
 * check those results.
 */
#include <windows.h>

#include <bcrypt.h>

#include "platform/sha256_engine.h"
#include "platform/system_library_win32.h"

namespace q73::platform {

namespace {

// bcrypt.dll is no known DLL: taken from System32 when first needed (system_library_win32.h).
struct Bcrypt {
  // The type comes from the member being filled, so each pointer has the signature that bcrypt.h
  // declares.
  template <typename Function>
  static Function Find(const char* name) {
    return SystemFunction<Function>(L"bcrypt.dll", name);
  }
  decltype(&BCryptOpenAlgorithmProvider) open = Find<decltype(open)>("BCryptOpenAlgorithmProvider");
  decltype(&BCryptCloseAlgorithmProvider) close =
      Find<decltype(close)>("BCryptCloseAlgorithmProvider");
  decltype(&BCryptCreateHash) createHash = Find<decltype(createHash)>("BCryptCreateHash");
  decltype(&BCryptHashData) hashData = Find<decltype(hashData)>("BCryptHashData");
  decltype(&BCryptFinishHash) finishHash = Find<decltype(finishHash)>("BCryptFinishHash");
  decltype(&BCryptDestroyHash) destroyHash = Find<decltype(destroyHash)>("BCryptDestroyHash");
  bool found() const {
    // One missing function makes the whole table unusable; State then calls none of them.
    return open && close && createHash && hashData && finishHash && destroyHash;
  }
};

const Bcrypt& BcryptFunctions() {
  static const Bcrypt functions;
  return functions;
}

}  // namespace

struct Sha256Engine::State {
  State() : bcrypt(BcryptFunctions()) {
    // Each step needs the one before it: the functions, then the provider, then a hash made from
    // it. With no buffer given, BCrypt allocates the hash object's memory itself.
    ok = bcrypt.found() &&
         BCRYPT_SUCCESS(bcrypt.open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
         BCRYPT_SUCCESS(bcrypt.createHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  }
  ~State() {
    // The hash goes before the provider it was made from. A handle still null was never opened,
    // and its function pointer may be null too.
    if (hash != nullptr) {
      bcrypt.destroyHash(hash);
    }
    if (algorithm != nullptr) {
      bcrypt.close(algorithm, 0);
    }
  }
  const Bcrypt& bcrypt;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
};

Sha256Engine::Sha256Engine() : state_(std::make_unique<State>()) {}
Sha256Engine::~Sha256Engine() = default;

bool Sha256Engine::Update(std::string_view bytes) {
  // BCryptHashData takes a ULONG count and a non-const pointer it only reads.
  auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
  state_->ok = state_->ok && BCRYPT_SUCCESS(state_->bcrypt.hashData(
                                 state_->hash, data, static_cast<ULONG>(bytes.size()), 0));
  return state_->ok;
}

// Call it once, after the last Update: BCrypt takes no more data on a hash that has been finished.
std::optional<Sha256Engine::Digest> Sha256Engine::Finish() {
  Digest digest{};
  if (!state_->ok || !BCRYPT_SUCCESS(state_->bcrypt.finishHash(
                         state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace q73::platform
