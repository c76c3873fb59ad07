// SHA-1 vectors, the context table's limits and RSA signatures made by the
// openssl command for this run (files rsa<bits>.n/.e/.sig/.raw in the working folder).
#include "probe_report.h"

namespace {

// Writes 40 lowercase digits and a terminator, so out needs 41 bytes. Each pair ends in a
// terminator that the next pair overwrites; byte 0x0a at i = 3 puts "0a" at out[6].
void Hex(const u8* digest, char* out) {
  for (int i = 0; i < 20; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
}

void Sha1Vectors() {
  u8 digest[20];
  char hex[41];
  vktCryptoSha1("abc", 3, digest);
  Hex(digest, hex);
  Report("sha1.abc", "%s", hex);
  // 56 bytes are 448 bits. With one padding byte and the 8-byte length that makes 65, one more
  // than a block holds, so the padding spills into a second block.
  const char* long448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  vktCryptoSha1(long448, static_cast<s32>(std::strlen(long448)), digest);
  Hex(digest, hex);
  Report("sha1.448", "%s", hex);

  // A million 'a' in pieces of 1000 bytes, which cross the 64-byte blocks.
  static char piece[1000];
  std::memset(piece, 'a', sizeof piece);
  vktSha1* h = vktCryptoSha1Init();
  // 1000 is 15 blocks of 64 and 40 bytes over, so the context has to carry a partial block from
  // one update to the next.
  for (int i = 0; i < 1000; ++i) vktCryptoSha1Update(h, piece, sizeof piece);
  vktCryptoSha1Final(h, digest);
  Hex(digest, hex);
  Report("sha1.million", "%s", hex);

  vktCryptoSha1(nullptr, 0, digest);
  Hex(digest, hex);
  Report("sha1.empty", "%s", hex);
  vktCryptoGetError();
  s32 result = vktCryptoSha1("abc", 3, nullptr);
  // The text is copied before the code is read in the Report call, so reading the code cannot
  // change it.
  const char* text = ErrorWithoutEntry(vktCryptoGetErrorString());
  Report("sha1.nulldigest", "%d %d %s", result, vktCryptoGetError(), text);

  vktSha1* handles[5];
  // The context h is already finished here, so none of this function's contexts is open when the
  // five are requested.
  for (int i = 0; i < 5; ++i) handles[i] = vktCryptoSha1Init();
  int distinct = handles[0] && handles[1] && handles[2] && handles[3] && handles[0] != handles[1] &&
                 handles[1] != handles[2] && handles[2] != handles[3];
  Report("sha1.fifth", "%d %s %d", distinct, handles[4] ? "handle" : "null", vktCryptoGetError());
  // The one-shot hash runs while the four contexts are still open, which shows whether it depends
  // on a free one.
  result = vktCryptoSha1("abc", 3, digest);
  Report("sha1.oneshot_full", "%d %d", result, vktCryptoGetError());
  for (int i = 0; i < 4; ++i) vktCryptoSha1Final(handles[i], nullptr);
  // The loop above has already finished handles[0], so this is a second Final on the same handle.
  result = vktCryptoSha1Final(handles[0], digest);
  Report("sha1.final_twice", "%d %d", result, vktCryptoGetError());
  int stranger = 0;
  // A pointer that Init never returned, to see how an unknown handle is answered.
  result = vktCryptoSha1Update(reinterpret_cast<vktSha1*>(&stranger), "x", 1);
  Report("sha1.stranger", "%d %d", result, vktCryptoGetError());
}

// Loads the key and two signatures for one key size, then varies one input of the verification at
// a time. The digest has to be of the same 14 bytes that were signed.
void RsaChecks(int bits) {
  char path[64];
  unsigned char n[600], e[16], sig[600], raw[600];
  std::snprintf(path, sizeof path, "ram://rsa%d.n", bits);
  long nLength = ReadFile(path, n, sizeof n);
  std::snprintf(path, sizeof path, "ram://rsa%d.e", bits);
  long eLength = ReadFile(path, e, sizeof e);
  std::snprintf(path, sizeof path, "ram://rsa%d.sig", bits);
  long sigLength = ReadFile(path, sig, sizeof sig);
  std::snprintf(path, sizeof path, "ram://rsa%d.raw", bits);
  long rawLength = ReadFile(path, raw, sizeof raw);
  // ReadFile gives -1 for a file that does not open and 0 for an empty one; either ends the checks
  // for this key size with a single line.
  if (nLength <= 0 || eLength <= 0 || sigLength <= 0 || rawLength <= 0) {
    Report("rsa.files", "missing %d", bits);
    return;
  }
  u8 digest[20];
  vktCryptoSha1("signed message", 14, digest);
  auto verify = [&](const unsigned char* s, long sl, const u8* d, int dl) {
    return vktCryptoVerifyRsa(s, static_cast<s32>(sl), d, dl, n, static_cast<s32>(nLength), e,
                              static_cast<s32>(eLength));
  };
  char name[32];
  vktCryptoGetError();
  std::snprintf(name, sizeof name, "rsa%d.digestinfo", bits);
  Report(name, "%d", verify(sig, sigLength, digest, 20));
  std::snprintf(name, sizeof name, "rsa%d.bare", bits);
  Report(name, "%d", verify(raw, rawLength, digest, 20));
  // Flips one bit in the middle, byte 128 of a 256-byte signature. The same XOR further down
  // restores it, which the later checks on sig rely on.
  sig[sigLength / 2] ^= 0x10;
  std::snprintf(name, sizeof name, "rsa%d.flipped", bits);
  s32 result = verify(sig, sigLength, digest, 20);
  Report(name, "%d %d", result, vktCryptoGetError());
  sig[sigLength / 2] ^= 0x10;
  u8 other[20];
  std::memcpy(other, digest, 20);
  // Changes one bit of a copy of the digest, so digest itself stays right for the checks that
  // follow.
  other[19] ^= 1;
  std::snprintf(name, sizeof name, "rsa%d.otherdigest", bits);
  result = verify(sig, sigLength, other, 20);
  Report(name, "%d %d", result, vktCryptoGetError());
  std::snprintf(name, sizeof name, "rsa%d.modulus_as_sig", bits);
  // An RSA signature must be a number below the modulus; the modulus itself is the smallest value
  // out of range.
  Report(name, "%d", verify(n, nLength, digest, 20));
  std::snprintf(name, sizeof name, "rsa%d.zero", bits);
  result = verify(sig, 0, digest, 20);
  Report(name, "%d %d", result, vktCryptoGetError());
  std::snprintf(name, sizeof name, "rsa%d.short_digestinfo", bits);
  Report(name, "%d", verify(sig, sigLength, digest, 19));
  static unsigned char huge[513];
  std::snprintf(name, sizeof name, "rsa%d.over512", bits);
  result = verify(huge, sizeof huge, digest, 20);
  Report(name, "%d %d", result, vktCryptoGetError());
}

}  // namespace

void CryptoChecks() {
  Sha1Vectors();
  u32 a = vktCryptoRand(), b = vktCryptoRand();
  Report("rand", "%d %d", a != b ? 1 : 0, vktCryptoGetError());
  RsaChecks(1024);
  RsaChecks(2048);
}
