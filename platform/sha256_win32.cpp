#include <windows.h>

#include <bcrypt.h>

#include "platform/sha256_engine.h"

namespace q73::platform {

struct Sha256Engine::State {
  State() {
    ok = BCRYPT_SUCCESS(
             BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
         BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  }
  ~State() {
    if (hash != nullptr) {
      BCryptDestroyHash(hash);
    }
    if (algorithm != nullptr) {
      BCryptCloseAlgorithmProvider(algorithm, 0);
    }
  }
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
};

Sha256Engine::Sha256Engine() : state_(std::make_unique<State>()) {}
Sha256Engine::~Sha256Engine() = default;

bool Sha256Engine::Update(std::string_view bytes) {
  // BCryptHashData takes a ULONG count and a non-const pointer it only reads.
  auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
  state_->ok = state_->ok && BCRYPT_SUCCESS(BCryptHashData(state_->hash, data,
                                                           static_cast<ULONG>(bytes.size()), 0));
  return state_->ok;
}

std::optional<Sha256Engine::Digest> Sha256Engine::Finish() {
  Digest digest{};
  if (!state_->ok || !BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(),
                                                      static_cast<ULONG>(digest.size()), 0))) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace q73::platform
