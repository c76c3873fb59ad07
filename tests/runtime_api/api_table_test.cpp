// Building the host's API table: GL stubbing, thunks on and off, shared
// functions, the call bracket and the fallbacks of entries not built yet.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/api/api_table.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"

namespace {

// Builds the API table into a record owned by the fixture and compares its slots with the
// addresses of host functions and shared stubs. Tests vary the result by marking graphics off,
// forcing thunks on or off, or omitting an entry, and each such switch has to be set before the
// table is built or prepared. These switches outlive the table, so TearDown puts them back. A
// second fixture needs no table: it drives the call bracket directly and counts lock operations
// through an installed pair of functions.
template <typename Fn>
Fn EntryAs(const AppApiTable& table, s32 index) {
  return reinterpret_cast<Fn>(table.entries[index]);
}

// The deduced parameter takes function pointers of differing signatures, so they can all be
// compared as plain addresses.
void* Address(auto function) { return reinterpret_cast<void*>(function); }

// A thread record with error recording on, a built table, and the switches reset.
struct ApiTableTest : ::testing::Test {
  // Zeroed, so entries stays null until a build and TearDown can tell whether there is anything to
  // release.
  AppApiTable table{};
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    // Has to precede the build, which fills graphics slots with the zero stub while this mark is
    // off.
    SubsystemMarkOn(SUBSYS_GL);
  }
  void TearDown() override {
    if (table.entries) ApiTableRelease(&table);
    ApiTableTestForceThunks(-1);
    ApiTableTestOmitEntry(-1);
    SubsystemMarkOff(SUBSYS_GL);
    ThreadRecordRelease();
  }
};

TEST_F(ApiTableTest, BuildFillsTheRecordWithThePlainFunctions) {
  ASSERT_EQ(ApiTableBuild(&table), 0);
  EXPECT_EQ(table.count, 543);
  EXPECT_EQ(table.names, nullptr);
  EXPECT_EQ(table.hashes, kApiHashes);
  EXPECT_EQ(table.flags, kApiFlags);
  // One array serves both pointers here: thunks come from ApiTablePrepare, not from ApiTableBuild.
  EXPECT_EQ(table.entries, table.plainEntries);
  EXPECT_EQ(table.entries[API_INDEX_vktFileOpen], Address(&vktFileOpen));
  EXPECT_EQ(table.entries[API_INDEX_glClear], Address(&glClear));
  for (s32 i = 0; i < table.count; ++i) EXPECT_NE(table.entries[i], nullptr) << kApiNames[i];
}

TEST_F(ApiTableTest, SharedFunctionsServeTheirEntries) {
  ASSERT_EQ(ApiTableBuild(&table), 0);
  struct Case {
    s32 index;
    void* function;
  } cases[] = {
      {API_INDEX_vktDebugTraceClearFile, Address(&vktStubNoOp)},
      {API_INDEX_vktDebugTraceFlush, Address(&vktStubNoOp)},
      {API_INDEX_vktDebugTraceLine, Address(&vktStubNoOp)},
      {API_INDEX_vktDebugAssertShow, Address(&vktStubReturnZero)},
      {API_INDEX_vktGLUnavailable, Address(&vktStubReturnZero)},
      {API_INDEX_glCurrentPaletteMatrixOES, Address(&vktStubReturnZero)},
      {API_INDEX_glMatrixIndexPointerOES, Address(&vktStubReturnZero)},
      {API_INDEX_glWeightPointerOES, Address(&vktStubReturnZero)},
      {API_INDEX_vktDeviceNetworkCheckStart, Address(&vktStubReturnTrue)},
      {API_INDEX_vktDeviceNetworkCheckStop, Address(&vktStubReturnTrue)},
      {API_INDEX_vktTimerGetUST, Address(&vktTimerGetMs)},
  };
  for (const Case& c : cases) EXPECT_EQ(table.entries[c.index], c.function) << kApiNames[c.index];
  EXPECT_EQ(EntryAs<vktBool (*)()>(table, API_INDEX_vktDeviceNetworkCheckStop)(), 1);
  EXPECT_EQ(EntryAs<s32 (*)(s32, const char*)>(table, API_INDEX_vktDebugAssertShow)(0, "x"), 0);
}

TEST_F(ApiTableTest, WithoutOpenGlEveryGraphicsEntryAnswersZero) {
  SubsystemMarkOff(SUBSYS_GL);
  ASSERT_FALSE(vktGLIsAvailable());
  ASSERT_EQ(ApiTableBuild(&table), 0);
  for (s32 i = 0; i < table.count; ++i) {
    const bool graphics = (kApiFlags[i] & VKT_API_FLAG_GRAPHICS) != 0;
    // Comparing two booleans checks both directions: a graphics slot with a real function fails,
    // and so does any other slot holding the stub. The two named entries use the stub whatever
    // their flag says.
    EXPECT_EQ(table.entries[i] == Address(&vktStubReturnZero), graphics || i == API_INDEX_vktDebugAssertShow ||
                                                                    i == API_INDEX_vktGLUnavailable)
        << kApiNames[i];
  }
  // Called with their own signatures, as the module calls them.
  EXPECT_EQ(EntryAs<intptr_t (*)(GLbitfield)>(table, API_INDEX_glClear)(0x4000), 0);
  EXPECT_EQ(EntryAs<EGLBoolean (*)(EGLDisplay, EGLSurface)>(table, API_INDEX_eglSwapBuffers)(nullptr, nullptr), 0u);
  EXPECT_EQ(EntryAs<const GLubyte* (*)(GLenum)>(table, API_INDEX_glGetString)(0x1F00), nullptr);
  // Runtime entries are untouched.
  EXPECT_EQ(table.entries[API_INDEX_vktFileOpen], Address(&vktFileOpen));
}

TEST_F(ApiTableTest, ThunksOffShareOneArrayThunksOnKeepThePlainFunctionsApart) {
  // Asked before anything is forced, so the answer comes from the defaults.
  EXPECT_TRUE(ApiTableThunksInUse()) << "without settings, error strings and stack switching keep thunks";
  ApiTableTestForceThunks(0);
  ASSERT_EQ(ApiTablePrepare(&table), 0);
  EXPECT_EQ(table.entries, table.plainEntries);
  EXPECT_EQ(table.entries[API_INDEX_vktTimerGetUST], Address(&vktTimerGetMs));
  // Release nulls the record's entries and count, which lets the same record be prepared again
  // below.
  ApiTableRelease(&table);
  EXPECT_EQ(table.entries, nullptr);
  EXPECT_EQ(table.count, 0);

  ApiTableTestForceThunks(1);
  ASSERT_EQ(ApiTablePrepare(&table), 0);
  ASSERT_NE(table.entries, table.plainEntries);
  EXPECT_EQ(table.plainEntries[API_INDEX_vktFileOpen], Address(&vktFileOpen));
  EXPECT_EQ(table.plainEntries[API_INDEX_vktTimerGetUST], Address(&vktTimerGetMs));
  // Thunk addresses can't be predicted, so only their presence is checked here.
  for (s32 i = 0; i < table.count; ++i) EXPECT_NE(table.entries[i], nullptr) << kApiNames[i];
}

// Records what the table asks the thunk pool for and hands back a marked address.
std::vector<std::pair<void*, u8>> g_thunkRequests;
// The result lies one byte past the function, so 0x1000 becomes 0x1001: distinct from the plain
// address, yet traceable to it. It must never be called.
void* RecordingThunkCreator(void* function, u8 lockRequest) {
  g_thunkRequests.emplace_back(function, lockRequest);
  return static_cast<char*>(function) + 1;
}

TEST_F(ApiTableTest, EveryEntryGetsAThunkThatLocksUnlessTheEntryRunsWithoutTheLock) {
  ApiTableTestForceThunks(1);
  ApiTableTestThunkCreator(&RecordingThunkCreator);
  g_thunkRequests.clear();
  // The result is kept and checked only after the creator is restored: a failing ASSERT leaves the
  // test at once, and TearDown does not reset the creator.
  const s32 result = ApiTablePrepare(&table);
  ApiTableTestThunkCreator(nullptr);
  ASSERT_EQ(result, 0);
  // One request per slot, in index order; a function shared by several entries is requested again
  // for each of them.
  ASSERT_EQ(g_thunkRequests.size(), 543u);
  for (s32 i = 0; i < table.count; ++i) {
    EXPECT_EQ(g_thunkRequests[i].first, table.plainEntries[i]) << kApiNames[i];
    EXPECT_EQ(g_thunkRequests[i].second, (kApiFlags[i] & 0x40) ? 0 : 1) << kApiNames[i];
    EXPECT_EQ(table.entries[i], static_cast<char*>(table.plainEntries[i]) + 1) << kApiNames[i];
  }
  // The loop takes its expectations from kApiFlags, so these literal values also catch a wrong
  // flag in that array.
  EXPECT_EQ(g_thunkRequests[API_INDEX_eglSwapBuffers].second, 1);
  EXPECT_EQ(g_thunkRequests[API_INDEX_glClear].second, 0);
  EXPECT_EQ(g_thunkRequests[API_INDEX_vktTimerGetUST].second, 0);
  EXPECT_EQ(g_thunkRequests[API_INDEX_vktTimerGetUTC].second, 1);
}

TEST_F(ApiTableTest, EntryOfAModuleNotBuiltReportsUnavailableInItsSlot) {
  ASSERT_EQ(ApiTablePrepare(&table), 0);
  // The accelerometer is never available on this host: built or not, the start fails.
  EXPECT_EQ(EntryAs<s32 (*)()>(table, API_INDEX_vktAccelerometerStart)(), 1);
  // Copied before the error code is fetched, so the check does not depend on what that fetch does
  // to the stored text.
  const std::string text = EntryAs<const char* (*)()>(table, API_INDEX_vktAccelerometerGetErrorString)();
  EXPECT_EQ(EntryAs<s32 (*)()>(table, API_INDEX_vktAccelerometerGetError)(), VKT_ACCELEROMETER_ERR_UNAVAIL);
  EXPECT_EQ(text.rfind("VKT_ACCELEROMETER_ERR_UNAVAIL in ", 0), 0u) << text;
  EXPECT_EQ(ErrorGet(VKT_MODULE_DEVICE), 0) << "only the entry's own module records it";
}

TEST_F(ApiTableTest, OmittedEntryLeavesTheRestInOrder) {
  ApiTableTestOmitEntry(API_INDEX_vktFileOpen);
  ASSERT_EQ(ApiTableBuild(&table), 0);
  ASSERT_EQ(table.count, 542);
  // Slots below the omitted index k keep their place, and from k on slot i holds entry i + 1, so
  // the last slot, 541, holds entry 542. API_INDEX constants from k up no longer name their own
  // slot.
  EXPECT_EQ(table.hashes[API_INDEX_vktFileOpen - 1], kApiHashes[API_INDEX_vktFileOpen - 1]);
  EXPECT_EQ(table.hashes[API_INDEX_vktFileOpen], kApiHashes[API_INDEX_vktFileOpen + 1]);
  EXPECT_EQ(table.flags[541], kApiFlags[542]);
  EXPECT_EQ(table.entries[API_INDEX_vktFileOpen], Address(&vktFileOpenFromMemory));
}

// Counts the global runtime lock's acquisitions and releases.
int g_acquired = 0, g_released = 0;
// These only count and never block, so a test may release without having acquired first.
const RuntimeLockOps kCountingLock = {[] { ++g_acquired; }, [] { ++g_released; }};

struct CallBracketTest : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    RuntimeLockSetThunksOff(false);
    RuntimeLockInstall(&kCountingLock);
    // Zeroed after the install, so lock use during setup is not counted.
    g_acquired = g_released = 0;
  }
  void TearDown() override {
    RuntimeLockInstall(nullptr);
    ThreadRecordRelease();
  }
};

TEST_F(CallBracketTest, LockIsTakenOnlyWhenRequestedAndTheEntryIsRecorded) {
  const void* plain = Address(&vktFileOpen);
  vktDeviceLoaderCallStart(1, plain);
  EXPECT_EQ(g_acquired, 1);
  EXPECT_EQ(ThreadRecordGet()->currentEntry, plain);
  vktDeviceLoaderCallDone(1, plain);
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(ThreadRecordGet()->currentEntry, nullptr);

  // The counters are not reset: both staying at 1 shows that a request of 0 touches no lock,
  // though the entry is still recorded.
  vktDeviceLoaderCallStart(0, plain);
  EXPECT_EQ(ThreadRecordGet()->currentEntry, plain);
  vktDeviceLoaderCallDone(0, plain);
  EXPECT_EQ(g_acquired, 1);
  EXPECT_EQ(g_released, 1);
}

TEST_F(CallBracketTest, CallbacksIntoTheApplicationRunWithoutTheLock) {
  // The order is the reverse of the call bracket's: entering the callback releases the lock and
  // leaving it takes the lock again.
  ApiCallbackEnter();
  EXPECT_EQ(g_released, 1);
  ApiCallbackLeave();
  EXPECT_EQ(g_acquired, 1);
}

// Uses no fixture, so no record is created beforehand; the final check shows that the bracket does
// not create one either.
TEST(CallBracketNoRecord, ThreadWithoutRecordIsOnlyLocked) {
  ThreadRecordRelease();
  vktDeviceLoaderCallStart(0, nullptr);
  vktDeviceLoaderCallDone(0, nullptr);
  EXPECT_EQ(ThreadRecordGet(), nullptr);
}

}  // namespace
