// Random bytes, SHA-1 and the RSA public operation through OpenSSL 3.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "platform/crypto.h"

namespace vkt::platform {

bool CryptoRandomBytes(void* buffer, size_t length) {
  return RAND_bytes(static_cast<unsigned char*>(buffer), int(length)) == 1;
}

struct Sha1State {
  EVP_MD_CTX* context;
};

Sha1State* Sha1Begin() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) return nullptr;
  if (EVP_DigestInit_ex(context, EVP_sha1(), nullptr) != 1) {
    EVP_MD_CTX_free(context);
    return nullptr;
  }
  return new Sha1State{context};
}

bool Sha1Add(Sha1State* state, const void* data, size_t length) {
  return state && EVP_DigestUpdate(state->context, data, length) == 1;
}

bool Sha1Finish(Sha1State* state, uint8_t* out) {
  if (!state) return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  bool ok = EVP_DigestFinal_ex(state->context, digest, &size) == 1 && size == 20;
  if (ok && out)
    for (unsigned i = 0; i < 20; ++i) out[i] = digest[i];
  EVP_MD_CTX_free(state->context);
  delete state;
  return ok;
}

namespace {

EVP_PKEY* PublicKey(const uint8_t* modulus, size_t modulusLength, const uint8_t* exponent, size_t exponentLength) {
  BIGNUM* n = BN_bin2bn(modulus, int(modulusLength), nullptr);
  BIGNUM* e = BN_bin2bn(exponent, int(exponentLength), nullptr);
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* context = nullptr;
  EVP_PKEY* key = nullptr;
  if (n && e && build && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n) &&
      OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e) && (params = OSSL_PARAM_BLD_to_param(build)) &&
      (context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && EVP_PKEY_fromdata_init(context) == 1)
    if (EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) key = nullptr;
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  BN_free(n);
  BN_free(e);
  return key;
}

}  // namespace

bool RsaRecoverPayload(const uint8_t* signature, size_t signatureLength, const uint8_t* modulus, size_t modulusLength,
                       const uint8_t* exponent, size_t exponentLength, uint8_t* payload, size_t* payloadLength) {
  // Leading zero bytes carry no value; the key's size is the modulus without them.
  while (modulusLength > 1 && *modulus == 0) ++modulus, --modulusLength;
  while (signatureLength > 1 && *signature == 0) ++signature, --signatureLength;
  if (signatureLength > modulusLength) return false;
  EVP_PKEY* key = PublicKey(modulus, modulusLength, exponent, exponentLength);
  if (!key) return false;
  bool ok = false;
  if (EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr)) {
    ok = EVP_PKEY_verify_recover_init(context) == 1 &&
         EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
         EVP_PKEY_verify_recover(context, payload, payloadLength, signature, signatureLength) == 1;
    EVP_PKEY_CTX_free(context);
  }
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace vkt::platform
