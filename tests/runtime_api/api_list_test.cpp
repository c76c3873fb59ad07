// The one list against the table rules: order, hashes and every flag byte,
// checked from the rule lists themselves rather than from the list's own values.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/api/api_table.h"

namespace {

// Checks three parallel tables that share one index: kApiNames, kApiHashes and kApiFlags. Entries
// 0 to 511 are sorted names and 512 to 542 the kit names in a fixed order. The sets below hold the
// exceptions to each flag rule, and ExpectedFlags combines them with the name's prefix into the
// byte the table must hold. The last test compares literal bytes and totals, so a mistake in the
// rules shows up too. A change to the list must also be made in the sets and counts here.
const std::set<std::string> kKind0 = {
    "vktAccelerometerStop", "vktAudioStop", "vktDebugOutputString", "vktDebugPrint", "vktDebugTraceClearFile",
    "vktDebugTraceFlush", "vktDebugTraceLine", "vktDeviceBacklightOn", "vktDeviceExit",
    "vktDeviceLoaderCallDone", "vktDeviceLoaderCallStart", "vktDeviceRequestQuit", "vktDeviceUnYield",
    "vktDeviceYieldUntilEvent", "vktFree", "vktFreeBase", "vktInetLookupCancel", "vktKeyboardClearState",
    "vktSoundPauseAllChannels", "vktSoundResumeAllChannels", "vktSoundStopAllChannels",
    "vktSurfaceInvalidate", "vktVibraStop", "vktVideoStop",
};
// The gl names here get kind 1 in place of the gl default 0, the others in place of the general
// default 4.
const std::set<std::string> kKind1 = {
    "glIsBuffer", "glIsEnabled", "glIsFramebuffer", "glIsProgram", "glIsRenderbuffer", "glIsShader",
    "glIsTexture", "vktAudioIsCodecSupported", "vktAudioIsPlaying", "vktDebugIsDebuggerPresent",
    "vktDebugTraceChannelSwitch", "vktDeviceCheckPauseRequest", "vktDeviceCheckQuitRequest",
    "vktDeviceNetworkCheckStart", "vktDeviceNetworkCheckStop", "vktFileCheckExists", "vktFileEOF",
    "vktVideoIsCodecSupported", "vktVideoIsPlaying",
};
const std::set<std::string> kKind2 = {
    "vktInetHtons", "vktInetNtohs", "vktKeyboardGetChar",
};
// The kinds 0, 1, 2, 4 and 8 exclude each other: a name has one of them in the low four bits of
// its flags.
const std::set<std::string> kKind8 = {
    "vktDeviceYield", "vktFileGetFileInt", "vktFileGetFree", "vktFileGetLastWriteTime",
    "vktTimerGetLocaltimeOffset", "vktTimerGetMs", "vktTimerGetUST", "vktTimerGetUTC",
};
// These gl names keep kind 4; a gl name found neither here nor in kKind1 gets 0.
const std::set<std::string> kGlKind4 = {
    "glCheckFramebufferStatus", "glCreateProgram", "glCreateShader", "glGetAttribLocation", "glGetError",
    "glGetString", "glGetUniformLocation",
};
// An egl or gl name has bit 0x10 unless it is listed in this set or the next one.
const std::set<std::string> kEglWithout10 = {
    "eglChooseConfig", "eglCreatePbufferFromClientBuffer", "eglSwapBuffers",
};
const std::set<std::string> kGlWithout10 = {
    "glCompressedTexImage2D", "glCompressedTexSubImage2D", "glCopyTexImage2D", "glCopyTexSubImage2D",
    "glFramebufferTexture2D", "glFrustumf", "glFrustumx", "glGetActiveAttrib", "glGetActiveUniform",
    "glMultiTexCoord4f", "glMultiTexCoord4x", "glOrthof", "glOrthox", "glReadPixels", "glShaderBinary",
    "glTexImage2D", "glTexSubImage2D", "glUniform4f", "glUniform4i", "glVertexAttrib4f",
    "glVertexAttribPointer",
};
// Here the rule is reversed: a name with neither prefix has bit 0x10 only when listed. A misspelt
// entry matches nothing, and the name it was meant for then fails the flag test.
const std::set<std::string> kRuntimeWith10 = {
    "vktAudioIsPlaying", "vktCryptoSha1Update", "vktDebugGetInt", "vktDebugIsDebuggerPresent",
    "vktDebugOutputString", "vktDebugPrint", "vktDebugSetInt", "vktDebugTraceChannelSwitch",
    "vktDebugTraceLine", "vktDeviceBacklightOn", "vktDeviceCheckPauseRequest", "vktDeviceCheckQuitRequest",
    "vktDeviceGetInt", "vktDeviceGetString", "vktDeviceSetInt", "vktFileGetInt", "vktFreeBase", "vktInetAton",
    "vktInetHtonl", "vktInetHtons", "vktInetNtoa", "vktInetNtohl", "vktInetNtohs", "vktInetToString",
    "vktKeyboardClearState", "vktKeyboardGetDisplayName", "vktKeyboardGetInt", "vktKeyboardGetState",
    "vktMallocBase", "vktMemoryGetInt", "vktMemorySetInt", "vktPointerGetState", "vktPointerGetX",
    "vktPointerGetY", "vktReallocBase", "vktSoundChannelPause", "vktSoundChannelRegister",
    "vktSoundChannelResume", "vktSoundChannelSetInt", "vktSoundChannelStop", "vktSoundChannelUnRegister",
    "vktSoundGetFreeChannel", "vktSoundSetInt", "vktSurfaceConvertRGB", "vktSurfaceGetInt",
    "vktSurfaceInvalidate", "vktSurfacePtr", "vktTimerGetInt", "vktTimerGetLocaltimeOffset", "vktTimerGetMs",
    "vktTimerGetUST", "vktTimerGetUTC", "vktVibraGetInt", "vktVibraSetInt", "vktVibraVibrate",
    "vktVideoGetInt", "vktVideoIsPlaying",
};
// The position counts: entry i must stand at index 512 + i. The order is not alphabetical, so
// sorting this list would break the test.
const char* const kKitOrder[] = {
    "vktExtKitCallbackEnqueue", "vktExtKitCallbackIsRegistered", "vktExtKitCallbackRegister",
    "vktExtKitCallbackRegisterUnbound", "vktExtKitCallbackRegisterWithData", "vktExtKitCallbackUnregister",
    "vktExtKitCallbackUnregisterForThread", "vktExtKitErrorGet", "vktExtKitErrorGetString",
    "vktExtKitErrorSet", "vktExtKitErrorDetailSetV", "vktExtKitFreeOS", "vktExtKitAppVersionMajor",
    "vktExtKitAppVersionMinor", "vktExtKitGlobalDataGet", "vktExtKitIsInitialised", "vktExtKitLibraryUnload",
    "vktExtKitLibraryGetErrorString", "vktExtKitLibraryGetSymbol", "vktExtKitLibraryLoad",
    "vktExtKitMallocOS", "vktExtKitReallocOS", "vktExtKitRegister", "vktExtKitOSThreadCallAsyncV",
    "vktExtKitOSThreadCallV", "vktExtKitThreadBlockEnd", "vktExtKitThreadBlockBegin", "vktExtKitThreadSleep",
    "vktExtKitGLWindowGet", "vktExtKitInstanceGet", "vktExtKitMainWindowGet",
};

// A second implementation, to hold against the table without using ApiNameHash. Each step
// multiplies by 33 and adds a byte, wrapping on overflow: "a" gives 5381 * 33 + 97 = 177670. The
// bytes are taken as unsigned, so values above 127 are not added as negative numbers.
u32 Djb2(const char* text) {
  u32 hash = 5381;
  while (*text) hash = hash * 33 + static_cast<unsigned char>(*text++);
  return hash;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. No
// name can pass both tests, since one starting with "egl" does not start with "gl".
bool IsEgl(const std::string& name) { return name.rfind("egl", 0) == 0; }
bool IsGl(const std::string& name) { return name.rfind("gl", 0) == 0; }

// Picks a kind for the low bits, then adds 0x10, 0x20 and 0x40 by separate rules. For glIsTexture
// that is 1 + 0x10 + 0x20 + 0x40 = 0x71; for eglSwapBuffers, which is excepted from two of the
// rules, 4 + 0x20 = 0x24.
u8 ExpectedFlags(const std::string& name, bool kitEntry) {
  const bool egl = IsEgl(name), gl = IsGl(name);
  u8 kind = 4;
  if (gl) kind = kKind1.count(name) ? 1 : (kGlKind4.count(name) ? 4 : 0);
  // A name in two of these lists would take the kind of the later test; as written the lists do
  // not overlap.
  if (kKind0.count(name)) kind = 0;
  if (kKind1.count(name)) kind = 1;
  if (kKind2.count(name)) kind = 2;
  if (kKind8.count(name)) kind = 8;
  u8 flags = kind;
  // Kit entries never get bit 0x10, whatever their name.
  if (!kitEntry) {
    if (egl && !kEglWithout10.count(name)) flags |= 0x10;
    if (gl && !kGlWithout10.count(name)) flags |= 0x10;
    if (kRuntimeWith10.count(name)) flags |= 0x10;
  }
  if (egl || gl) flags |= 0x20;
  if ((egl || gl) && name != "eglSwapBuffers") flags |= 0x40;
  // Three names outside egl and gl also carry 0x40. vktTimerGetMs thus comes to 8 + 0x10 + 0x40 =
  // 0x58.
  if (name == "vktTimerGetInt" || name == "vktTimerGetMs" || name == "vktTimerGetUST") flags |= 0x40;
  return flags;
}

}  // namespace

TEST(ApiList, HoldsTheBoundNamesSortedThenTheKitInOrder) {
  // Stops the test on a wrong count, because the loops below use fixed indices up to 542 (512 + 31
  // entries).
  ASSERT_EQ(API_ENTRY_COUNT, 543);
  int egl = 0, gl = 0, runtime = 0;
  for (int i = 0; i < 512; ++i) {
    const std::string name = kApiNames[i];
    (IsEgl(name) ? egl : IsGl(name) ? gl : runtime)++;
    if (i > 0) {
      // Strictly less, so a duplicate name fails as well as a misplaced one.
      EXPECT_LT(std::strcmp(kApiNames[i - 1], kApiNames[i]), 0) << "byte order at " << name;
    }
  }
  // The three groups add up to the sorted part: 34 + 232 + 246 = 512.
  EXPECT_EQ(egl, 34);
  EXPECT_EQ(gl, 232);
  EXPECT_EQ(runtime, 246);
  // Byte order puts upper case first: eglWaitGL before eglWaitNative, glGetShaderiv after glGetShaderSource.
  EXPECT_LT(API_INDEX_glGetShaderSource, API_INDEX_glGetShaderiv);
  // A name that is the beginning of another sorts before it.
  EXPECT_LT(API_INDEX_vktFileGetError, API_INDEX_vktFileGetErrorString);
  for (int i = 0; i < 31; ++i) EXPECT_STREQ(kApiNames[512 + i], kKitOrder[i]);
}

TEST(ApiList, HashesAreDjb2OfTheExactNamesWithoutCollisions) {
  EXPECT_EQ(ApiNameHash(""), 5381u);
  EXPECT_EQ(ApiNameHash("a"), 5381u * 33 + 'a');
  std::set<u32> seen;
  for (int i = 0; i < API_ENTRY_COUNT; ++i) {
    EXPECT_EQ(kApiHashes[i], Djb2(kApiNames[i])) << kApiNames[i];
    // insert reports false when the hash is already present, which names the second of two
    // colliding entries.
    EXPECT_TRUE(seen.insert(kApiHashes[i]).second) << "hash collision at " << kApiNames[i];
  }
  // Case is kept: the hash of a name differs from the hash of its lower-case form.
  EXPECT_NE(ApiNameHash("vktFileOpen"), ApiNameHash("vktfileopen"));
}

TEST(ApiList, EveryFlagByteFollowsTheRules) {
  for (int i = 0; i < API_ENTRY_COUNT; ++i) {
    // The index alone decides what counts as a kit entry: everything from 512 on.
    EXPECT_EQ(kApiFlags[i], ExpectedFlags(kApiNames[i], i >= 512)) << kApiNames[i];
    EXPECT_EQ(kApiFlags[i] & 0x80, 0) << kApiNames[i];
  }
}

TEST(ApiList, FlagSpotChecks) {
  // The bytes are written out by hand and do not pass through ExpectedFlags. Pairs such as vktFree
  // 0x00 and vktFreeBase 0x10 differ in a single bit.
  struct Case {
    s32 index;
    u8 flags;
  } cases[] = {
      {API_INDEX_glClear, 0x70},           {API_INDEX_glIsTexture, 0x71},     {API_INDEX_glGetString, 0x74},
      {API_INDEX_glTexImage2D, 0x60},      {API_INDEX_eglSwapBuffers, 0x24},  {API_INDEX_eglChooseConfig, 0x64},
      {API_INDEX_eglGetDisplay, 0x74},     {API_INDEX_vktTimerGetMs, 0x58},   {API_INDEX_vktTimerGetInt, 0x54},
      {API_INDEX_vktDeviceYield, 0x08},    {API_INDEX_vktInetHtons, 0x12},    {API_INDEX_vktKeyboardGetChar, 0x02},
      {API_INDEX_vktFileEOF, 0x01},        {API_INDEX_vktFree, 0x00},         {API_INDEX_vktFreeBase, 0x10},
      {API_INDEX_vktFileOpen, 0x04},       {API_INDEX_vktDebugPrint, 0x10},   {API_INDEX_vktExtKitRegister, 0x04},
      {API_INDEX_vktFileGetFileInt, 0x08}, {API_INDEX_vktAudioIsPlaying, 0x11},
  };
  for (const Case& c : cases) EXPECT_EQ(kApiFlags[c.index], c.flags) << kApiNames[c.index];
  int graphics = 0, noLock = 0;
  for (int i = 0; i < API_ENTRY_COUNT; ++i) {
    graphics += (kApiFlags[i] & 0x20) != 0;
    noLock += (kApiFlags[i] & 0x40) != 0;
  }
  // Every egl and gl entry carries 0x20: 34 + 232 = 266.
  EXPECT_EQ(graphics, 266);
  // The same 266 without eglSwapBuffers, plus the three timer names, makes 268.
  EXPECT_EQ(noLock, 265 + 3);
}
