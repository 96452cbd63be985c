#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/sha256_engine.h"

namespace q73::platform {

namespace {

// SHA-256 looked up once: EVP_sha256() looks it up again at every digest, under a lock, which
// was an eighth of checking a record's chain.
const EVP_MD* Sha256Method() {
  static const EVP_MD* const method = [] {
    // A digest needs nothing of the system's OpenSSL configuration, which a minimal system
    // may not even have (reading a missing one leaves an error behind in the thread's state).
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    return EVP_MD_fetch(nullptr, "SHA256", nullptr);
  }();
  return method;
}

}  // namespace

struct Sha256Engine::State {
  State() {
    const EVP_MD* method = Sha256Method();
    context = method != nullptr ? EVP_MD_CTX_new() : nullptr;
    ok = context != nullptr && EVP_DigestInit_ex(context, method, nullptr) == 1;
  }
  ~State() {
    EVP_MD_CTX_free(context);
    // This thread's OpenSSL state goes with the digest: burn threads are detached and may
    // still be running as the program ends.
    OPENSSL_thread_stop();
  }
  EVP_MD_CTX* context = nullptr;
  bool ok = false;
};

Sha256Engine::Sha256Engine() : state_(std::make_unique<State>()) {}
Sha256Engine::~Sha256Engine() = default;

bool Sha256Engine::Update(std::string_view bytes) {
  state_->ok = state_->ok && EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) == 1;
  return state_->ok;
}

std::optional<Sha256Engine::Digest> Sha256Engine::Finish() {
  Digest digest{};
  unsigned int length = 0;
  if (!state_->ok || EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace q73::platform
