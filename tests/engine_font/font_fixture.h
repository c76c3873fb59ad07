// The font tests' fixture: an in-process host, bound, with the engine utility
// library started; helpers to write and read back serialised records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/util/kv_mem_bucket.h"
#include "engine/util/kv_serialise.h"
#include "engine_host.h"
#include "graphics/font/kv_zr_font.h"

struct FontTest : ::testing::Test {
  virtual std::string Config() { return ""; }
  void SetUp() override {
    std::string why;
    enginehost::Options options;
    options.config = Config();
    ASSERT_TRUE(enginehost::Start(options, &why)) << why;
    KvUtilInit();
  }
  void TearDown() override {
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    enginehost::Stop();
  }
  static std::string Shown() {
    std::string all;
    for (const std::string& t : enginehost::Shown()) all += "[" + t + "]";
    return all;
  }

  // Writes through the stream into ram://<name> at the given version and
  // returns the bytes written after the stream's own header.
  template <typename Fn>
  static std::vector<u8> Write(const char* name, Fn&& body) {
    std::string path = std::string("ram://") + name;
    KvSerialiseOpen(path.c_str(), 0);
    body();
    KvSerialiseClose();
    std::string bytes = enginehost::ReadFile(enginehost::RamFolder() + "/" + name);
    return std::vector<u8>(bytes.begin(), bytes.end());
  }
  // Puts raw bytes into ram://<name> and reads them through the stream.
  template <typename Fn>
  static bool Read(const char* name, const std::vector<u8>& bytes, Fn&& body, u32 version = kKvSerialiseVersion) {
    enginehost::WriteFile(enginehost::RamFolder() + "/" + name, std::string(bytes.begin(), bytes.end()));
    std::string path = std::string("ram://") + name;
    KvSerialiseOpen(path.c_str(), 1);
    KvSerialiseGet().version = version;
    body();
    bool ok = !KvSerialiseFailed();
    KvSerialiseClose();
    return ok;
  }
};

// Little-endian byte builders for hand-made records.
struct Bytes {
  std::vector<u8> b;
  Bytes& u8v(u32 v) { b.push_back(u8(v)); return *this; }
  Bytes& u16v(u32 v) { u8v(v); return u8v(v >> 8); }
  Bytes& u32v(u32 v) { u16v(v & 0xFFFF); return u16v(v >> 16); }
  Bytes& add(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); return *this; }
};

// The font library started over the in-process host, with DejaVu Sans and
// DejaVu Sans Mono copied into "rom://".
struct FontLibTest : FontTest {
  void SetUp() override {
    FontTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"})
      enginehost::WriteFile(enginehost::RomFolder() + "/" + name,
                            enginehost::ReadFile(std::string(kDejaVuFolder) + "/" + name));
    KvZrFontInit();
  }
  void TearDown() override {
    while (KvZrFontRefCount() > 0) KvZrFontTerminate();
    FontTest::TearDown();
  }
  static constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
};
