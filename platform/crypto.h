// Random bytes, SHA-1 and the RSA public-key operation for the runtime's crypto
// module, on OpenSSL's libcrypto: no digest or big-number arithmetic of our own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vkt::platform {

// Fills the buffer from the system's cryptographic generator; false when it
// cannot (never a weaker source instead).
bool CryptoRandomBytes(void* buffer, size_t length);

// A running SHA-1 digest.
struct Sha1State;
Sha1State* Sha1Begin();  // null when out of memory
bool Sha1Add(Sha1State* state, const void* data, size_t length);
// Writes the 20-byte digest (when out is given) and frees the state.
bool Sha1Finish(Sha1State* state, uint8_t* out);

// The PKCS#1 v1.5 block-type-1 payload of a signature: the public operation
// signature^exponent mod modulus (all big-endian), whose result must be
// 00 01 FF… 00 payload with at least eight FF bytes. Fails when the signature
// is not below the modulus or the padding is wrong. *payloadLength is the
// buffer size in and the payload's length out.
bool RsaRecoverPayload(const uint8_t* signature, size_t signatureLength, const uint8_t* modulus, size_t modulusLength,
                       const uint8_t* exponent, size_t exponentLength, uint8_t* payload, size_t* payloadLength);

}  // namespace vkt::platform
