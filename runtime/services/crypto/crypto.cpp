// The crypto module: random numbers from the system's generator, SHA-1 in one
// call or through four contexts, and the check of a PKCS#1 v1.5 RSA signature
// over a SHA-1 digest. The arithmetic and the digest are OpenSSL's.
#include "core/error/error_store.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "platform/crypto.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

// A handle is the address of one of the module's four contexts.
struct vktSha1 {
  plat::Sha1State* state;
};

namespace {

constexpr s32 kStateCrypto = 24;
constexpr s32 kContextCount = 4;
constexpr s32 kMaxRsaBytes = 512;  // 4096-bit keys
constexpr s32 kSha1Size = 20;
enum CryptoErrorCode : s32 { CRYPTO_ERR_PARAM = 1, CRYPTO_ERR_TOO_MANY = 2, CRYPTO_ERR_UNAVAIL = 5, CRYPTO_ERR_DEVICE = 6 };

// The DER prefix of a SHA-1 DigestInfo, which the signed block carries before the digest.
constexpr u8 kSha1DigestInfo[15] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                    0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

struct CryptoState {
  u8 used[kContextCount];
  vktSha1 contexts[kContextCount];
  u32 counter;
};
CryptoState g_crypto;

bool ModuleOn() {
  if (SubsystemIsOn(SUBSYS_CRYPTO)) return true;
  ErrorSet(VKT_MODULE_CRYPTO, CRYPTO_ERR_UNAVAIL, 1);
  return false;
}

vktSha1* TakeContext() {
  for (s32 tried = 0; tried < kContextCount; ++tried) {
    s32 slot = static_cast<s32>((g_crypto.counter + static_cast<u32>(tried)) % kContextCount);
    if (g_crypto.used[slot]) continue;
    plat::Sha1State* state = plat::Sha1Begin();
    if (!state) return nullptr;
    ++g_crypto.counter;
    g_crypto.used[slot] = 1;
    g_crypto.contexts[slot].state = state;
    return &g_crypto.contexts[slot];
  }
  return nullptr;
}

// The slot of a handle, checked against the four contexts before anything is read through it.
s32 ContextSlot(const vktSha1* handle) {
  for (s32 i = 0; i < kContextCount; ++i)
    if (handle == &g_crypto.contexts[i]) return g_crypto.used[i] ? i : -1;
  return -1;
}

void FreeContext(s32 slot, u8* digest) {
  plat::Sha1Finish(g_crypto.contexts[slot].state, digest);
  g_crypto.contexts[slot].state = nullptr;
  g_crypto.used[slot] = 0;
}

bool Equal(const u8* a, const u8* b, size_t n) {
  u8 difference = 0;
  for (size_t i = 0; i < n; ++i) difference |= static_cast<u8>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

s32 vktCryptoInit() {
  vktStateBlockInit(kStateCrypto, &g_crypto, sizeof g_crypto);
  return 0;
}

void vktCryptoTerminate() {
  for (s32 i = 0; i < kContextCount; ++i)
    if (g_crypto.used[i]) FreeContext(i, nullptr);
  vktStateBlockClear(kStateCrypto, &g_crypto, sizeof g_crypto);
}

u32 vktCryptoRand() {
  if (!ModuleOn()) return 0;
  u32 value = 0;
  if (!plat::CryptoRandomBytes(&value, sizeof value)) {
    ErrorReport(VKT_MODULE_CRYPTO, CRYPTO_ERR_DEVICE, 1, "No random bytes from the system");
    return 0;
  }
  return value;
}

vktSha1* vktCryptoSha1Init() {
  if (!ModuleOn()) return nullptr;
  vktSha1* handle = TakeContext();
  if (!handle) ErrorReport(VKT_MODULE_CRYPTO, CRYPTO_ERR_TOO_MANY, 2, "Too many vktSHA1 handles");
  return handle;
}

s32 vktCryptoSha1Update(vktSha1* handle, const void* data, s32 length) {
  if (!ModuleOn()) return 1;
  if (!data || length == 0) return 0;
  s32 slot = ContextSlot(handle);
  if (slot < 0 || length < 0) {
    ErrorReport(VKT_MODULE_CRYPTO, CRYPTO_ERR_PARAM, 2, "Invalid vktSHA1 handle %p", static_cast<void*>(handle));
    return 1;
  }
  return plat::Sha1Add(g_crypto.contexts[slot].state, data, static_cast<size_t>(length)) ? 0 : 1;
}

s32 vktCryptoSha1Final(vktSha1* handle, u8* digest) {
  if (!ModuleOn()) return 1;
  s32 slot = ContextSlot(handle);
  if (slot < 0) {
    ErrorReport(VKT_MODULE_CRYPTO, CRYPTO_ERR_PARAM, 2, "Invalid vktSHA1 handle %p", static_cast<void*>(handle));
    return 1;
  }
  FreeContext(slot, digest);
  return 0;
}

s32 vktCryptoSha1(const void* data, s32 length, u8* digest) {
  if (!ModuleOn()) return 1;
  if (!digest || length < 0) {
    // Fixed text: the detail is never a format with arguments it lacks.
    ErrorSetDetailText("vktCryptoSha1 hash%i");
    ErrorSet(VKT_MODULE_CRYPTO, CRYPTO_ERR_PARAM, 2);
    return 1;
  }
  vktSha1* handle;
  {
    ErrorSuppressScope quiet;
    handle = TakeContext();
  }
  if (!handle) {
    ErrorReport(VKT_MODULE_CRYPTO, CRYPTO_ERR_DEVICE, 1, "vktCryptoSha1Init failure");
    return 1;
  }
  s32 slot = ContextSlot(handle);
  bool ok = !data || length == 0 || plat::Sha1Add(handle->state, data, static_cast<size_t>(length));
  FreeContext(slot, digest);
  return ok ? 0 : 1;
}

s32 vktCryptoVerifyRsa(const u8* signature, s32 signatureLength, const u8* digest, s32 digestLength, const u8* modulus,
                       s32 modulusLength, const u8* exponent, s32 exponentLength) {
  if (!ModuleOn()) return 1;
  if (!signature || !digest || !modulus || !exponent || signatureLength <= 0 || digestLength <= 0 ||
      modulusLength <= 0 || exponentLength <= 0) {
    ErrorReport(VKT_MODULE_CRYPTO, CRYPTO_ERR_PARAM, 2, "Invalid argument");
    return 1;
  }
  if (signatureLength > kMaxRsaBytes || digestLength > kMaxRsaBytes || modulusLength > kMaxRsaBytes ||
      exponentLength > kMaxRsaBytes) {
    ErrorReport(VKT_MODULE_CRYPTO, CRYPTO_ERR_PARAM, 2, "Argument longer than %d bytes", kMaxRsaBytes);
    return 1;
  }
  u8 payload[kMaxRsaBytes];
  size_t payloadLength = sizeof payload;
  // A signature that does not open to a well-padded block simply does not match.
  if (!plat::RsaRecoverPayload(signature, static_cast<size_t>(signatureLength), modulus,
                               static_cast<size_t>(modulusLength), exponent, static_cast<size_t>(exponentLength),
                               payload, &payloadLength))
    return 1;
  size_t h = static_cast<size_t>(digestLength);
  // The usual form: DigestInfo then the 20-byte SHA-1 digest.
  if (h == kSha1Size && payloadLength == sizeof kSha1DigestInfo + h &&
      Equal(payload, kSha1DigestInfo, sizeof kSha1DigestInfo) && Equal(payload + sizeof kSha1DigestInfo, digest, h))
    return 0;
  // The bare form: the digest alone.
  if (payloadLength == h && Equal(payload, digest, h)) return 0;
  return 1;
}
