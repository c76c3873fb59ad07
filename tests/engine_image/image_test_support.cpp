#include "image_test_support.h"

#include <chrono>
#include <fstream>

#include "core/api/api_table.h"
#include "core/compression/compression.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/switchboard/switchboard.h"

// The module side's binder (its header would bring the module's call layer,
// whose names are the host's own in this one program).
const char* AppApiBind(const AppApiTable* table);

namespace fs = std::filesystem;

namespace {
AppApiTable g_table{};
}

void ImageRuntimeTest::SetUp() {
  ThreadRecordCreate();
  ErrorDepthRaise();
  root = fs::temp_directory_path() /
         ("kv-image-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(root);
  rom = root / "data";
  fs::create_directories(rom / "img");
  ASSERT_EQ(FileInit(), 0);
  SubsystemMarkOn(SUBSYS_FILE);
  ASSERT_EQ(vktFileDriveSetFolder("rom://", rom.c_str()), 0);
  ASSERT_EQ(CompressionInit(), 0);
  SubsystemMarkOn(SUBSYS_COMPRESSION);
  // The table is built by the first test and reused by later ones in the process; only the binding
  // is repeated.
  if (g_table.count == 0) {
    ASSERT_EQ(ApiTableBuild(&g_table), 0);
  }
  ASSERT_EQ(AppApiBind(&g_table), nullptr);
}

void ImageRuntimeTest::TearDown() {
  CompressionTerminate();
  SubsystemMarkOff(SUBSYS_COMPRESSION);
  FileTerminate();
  SubsystemMarkOff(SUBSYS_FILE);
  ThreadRecordRelease();
  fs::remove_all(root);
}

void ImageRuntimeTest::Put(const std::string& name, const Bytes& bytes) {
  std::ofstream out(rom / "img" / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

s32 ImageRuntimeTest::Load(CKvImage& image, const std::string& name) {
  return image.LoadFromFile(("rom://img/" + name).c_str());
}

bool ImageRuntimeTest::InflateAvailable() {
  static const u8 stream[] = {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};  // one zero byte
  // The output starts as 9, so a zero afterwards proves the decompressor wrote it.
  u8 out[4] = {9};
  void* output = out;
  s32 length = sizeof out;
  return vktCompressionDecomp(stream, sizeof stream, &output, &length, 2) == 0 && length == 1 && out[0] == 0;
}
