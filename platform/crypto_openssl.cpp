// Random bytes, SHA-1 and the RSA public operation through OpenSSL 3's
// libcrypto, opened the first time one of them is asked for: most runs never
// use the crypto service.
#include <dlfcn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <mutex>
#include <string>

#include "platform/crypto.h"

namespace vkt::platform {

namespace {

// Each name here becomes both a pointer member of CryptoLibrary and a dlsym lookup in Open, so a
// further libcrypto call needs an entry here and its declaration from an included header.
#define VKT_CRYPTO_FUNCTIONS(X) \
  X(RAND_bytes) \
  X(EVP_MD_CTX_new) \
  X(EVP_DigestInit_ex) \
  X(EVP_sha1) \
  X(EVP_MD_CTX_free) \
  X(EVP_DigestUpdate) \
  X(EVP_DigestFinal_ex) \
  X(BN_bin2bn) \
  X(OSSL_PARAM_BLD_new) \
  X(OSSL_PARAM_BLD_push_BN) \
  X(OSSL_PARAM_BLD_to_param) \
  X(EVP_PKEY_CTX_new_from_name) \
  X(EVP_PKEY_fromdata_init) \
  X(EVP_PKEY_fromdata) \
  X(EVP_PKEY_CTX_free) \
  X(OSSL_PARAM_free) \
  X(OSSL_PARAM_BLD_free) \
  X(BN_free) \
  X(EVP_PKEY_CTX_new) \
  X(EVP_PKEY_verify_recover_init) \
  X(EVP_PKEY_CTX_set_rsa_padding) \
  X(EVP_PKEY_verify_recover) \
  X(EVP_PKEY_free)

struct CryptoLibrary {
#define VKT_CRYPTO_POINTER(name) decltype(&::name) name = nullptr;
  VKT_CRYPTO_FUNCTIONS(VKT_CRYPTO_POINTER)
#undef VKT_CRYPTO_POINTER
};

CryptoLibrary g_library;
bool g_opened = false;

// Kept open for the life of the process once opened.
bool Open() {
  // Tried once for the process: threads arriving together wait for that attempt, and a failure
  // stays a failure. g_opened is written only inside call_once, so a plain bool can be read after
  // it.
  static std::once_flag once;
  std::call_once(once, [] {
    // The major version comes from the headers compiled against, so the library matches the
    // declared signatures: major 3 gives libcrypto.so.3.
    const std::string soname = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    bool all = true;
// The lookup stands left of `&& all`, so it runs for the remaining names after a miss too, while
// one miss keeps `all` false.
#define VKT_CRYPTO_FIND(name) \
  all = (g_library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name))) != nullptr && all;
    VKT_CRYPTO_FUNCTIONS(VKT_CRYPTO_FIND)
#undef VKT_CRYPTO_FIND
    g_opened = all;
  });
  return g_opened;
}

// The pointers are null until Open has succeeded. Sha1Add and Sha1Finish need no check of their
// own, because a state exists only once Sha1Begin has passed it.
const CryptoLibrary& Lib() { return g_library; }

}  // namespace

bool CryptoRandomBytes(void* buffer, size_t length) {
  if (!Open()) return false;
  // RAND_bytes reports failure as 0 or -1, so only 1 counts as success.
  return Lib().RAND_bytes(static_cast<unsigned char*>(buffer), int(length)) == 1;
}

struct Sha1State {
  EVP_MD_CTX* context;
};

Sha1State* Sha1Begin() {
  if (!Open()) return nullptr;
  EVP_MD_CTX* context = Lib().EVP_MD_CTX_new();
  if (!context) return nullptr;
  if (Lib().EVP_DigestInit_ex(context, Lib().EVP_sha1(), nullptr) != 1) {
    Lib().EVP_MD_CTX_free(context);
    return nullptr;
  }
  return new Sha1State{context};
}

bool Sha1Add(Sha1State* state, const void* data, size_t length) {
  return state && Lib().EVP_DigestUpdate(state->context, data, length) == 1;
}

// Past the null check the context and the state are freed whatever the outcome, so the pointer is
// dead after this call. `out` is written only after a complete 20-byte digest.
bool Sha1Finish(Sha1State* state, uint8_t* out) {
  if (!state) return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  bool ok = Lib().EVP_DigestFinal_ex(state->context, digest, &size) == 1 && size == 20;
  if (ok && out)
    for (unsigned i = 0; i < 20; ++i) out[i] = digest[i];
  Lib().EVP_MD_CTX_free(state->context);
  delete state;
  return ok;
}

namespace {

// Returns a key the caller must free, or null. The chain stops at the first failing step, and as
// the OpenSSL free functions accept null, one cleanup serves all outcomes. The builder keeps only
// pointers to n and e, so they must outlive OSSL_PARAM_BLD_to_param.
EVP_PKEY* PublicKey(const uint8_t* modulus, size_t modulusLength, const uint8_t* exponent, size_t exponentLength) {
  BIGNUM* n = Lib().BN_bin2bn(modulus, int(modulusLength), nullptr);
  BIGNUM* e = Lib().BN_bin2bn(exponent, int(exponentLength), nullptr);
  OSSL_PARAM_BLD* build = Lib().OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* context = nullptr;
  EVP_PKEY* key = nullptr;
  if (n && e && build && Lib().OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n) &&
      Lib().OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e) && (params = Lib().OSSL_PARAM_BLD_to_param(build)) &&
      (context = Lib().EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && Lib().EVP_PKEY_fromdata_init(context) == 1)
    if (Lib().EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) key = nullptr;
  Lib().EVP_PKEY_CTX_free(context);
  Lib().OSSL_PARAM_free(params);
  Lib().OSSL_PARAM_BLD_free(build);
  Lib().BN_free(n);
  Lib().BN_free(e);
  return key;
}

}  // namespace

bool RsaRecoverPayload(const uint8_t* signature, size_t signatureLength, const uint8_t* modulus, size_t modulusLength,
                       const uint8_t* exponent, size_t exponentLength, uint8_t* payload, size_t* payloadLength) {
  // Leading zero bytes carry no value; the key's size is the modulus without them.
  while (modulusLength > 1 && *modulus == 0) ++modulus, --modulusLength;
  while (signatureLength > 1 && *signature == 0) ++signature, --signatureLength;
  // With leading zeros gone, more bytes means a larger number: signature 01 00 00 against modulus
  // 00 C5 11 is 3 bytes to 2 and is refused.
  if (signatureLength > modulusLength || !Open()) return false;
  EVP_PKEY* key = PublicKey(modulus, modulusLength, exponent, exponentLength);
  if (!key) return false;
  bool ok = false;
  if (EVP_PKEY_CTX* context = Lib().EVP_PKEY_CTX_new(key, nullptr)) {
    // The padding mode can be set only after the init has chosen the operation.
    ok = Lib().EVP_PKEY_verify_recover_init(context) == 1 &&
         Lib().EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
         Lib().EVP_PKEY_verify_recover(context, payload, payloadLength, signature, signatureLength) == 1;
    Lib().EVP_PKEY_CTX_free(context);
  }
  Lib().EVP_PKEY_free(key);
  return ok;
}

}  // namespace vkt::platform
