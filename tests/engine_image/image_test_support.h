// Test support for engine images: the host runtime brought up in-process with
// a data folder behind "rom://", the module side bound to it, and (from
// image_file_writers.h) small writers for every image kind the engine reads.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/image/kv_image.h"
#include "tests/engine_image/image_file_writers.h"

struct ImageRuntimeTest : ::testing::Test {
  std::filesystem::path root, rom;
  void SetUp() override;
  void TearDown() override;
  // Writes bytes as rom://img/<name>.
  void Put(const std::string& name, const Bytes& bytes);
  // Loads rom://img/<name> into the image; the file's close result.
  s32 Load(CKvImage& image, const std::string& name);
  // Whether the runtime's zlib decompression works (PNG needs it).
  static bool InflateAvailable();
};
