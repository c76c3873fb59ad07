/*
 * Runs the kcfdump program on .kcf files in a temporary folder and checks what it prints and its
 * exit status. A test writes its files first and then calls Run, which starts the program on that
 * folder and captures its standard output. Expected dump lines come from Line, which hashes
 * section and key with the ConfigKeyHash from core/config.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/config/config.h"

namespace fs = std::filesystem;

namespace {

// A configuration folder written by the test, removed afterwards.
struct KcfFolder : ::testing::Test {
  fs::path folder;

  // The random suffix keeps test processes running side by side out of each other's folders.
  void SetUp() override {
    std::random_device random;
    folder = fs::temp_directory_path() / ("kcfdump-test-" + std::to_string(random()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  void Write(const char* name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  }

  struct Result {
    std::string out;
    int status;
  };
  // Standard error is dropped, so the warnings the tests expect must arrive on standard output.
  // Status stays -1 when the pipe can't be opened.
  Result Run(const std::string& arguments) {
    std::string command = std::string(VKT_BIN_DIR) + "/kcfdump " + arguments + " '" + folder.string() + "' 2>/dev/null";
    Result r{"", -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) r.out.append(chunk, n);
    int raw = pclose(pipe);
    // The exit code sits in bits 8 to 15 of the wait status: exit 2 arrives as 0x200 and gives 2.
    r.status = raw >= 0 ? (raw >> 8) & 0xFF : -1;
    return r;
  }

  static std::string Line(const char* section, const char* key, const char* value) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "0x%08x", ConfigKeyHash(section, key));
    return std::string(hash) + " = " + value + "\n";
  }
};

TEST_F(KcfFolder, HostOrderWarningsConditionsAndExpressions) {
  // Heap refers to MemSize, so its expected value is 1000 * 2 + 4096 = 6096.
  Write("vkt.kcf",
        "[vkt]\n"
        "MemSize = 1000\n"
        "Heap = [vkt] MemSize * 2 + 4096\n"
        "Name = from vkt\n"
        "Later = vkt\n"
        "{OS = WINDOWS >= 5.1}\n"
        "Modern = yes\n"
        "{OS = WINDOWS >= 99.0}\n"
        "Future = yes\n"
        "{SCREENSIZE = VGA}\n"
        "Small = yes\n"
        "{}\n");
  Write("app.kcf", "[vkt]\nLater = app\n[game]\nTitle = \"The App\"\n");
  Write("game.kcf", "[vkt]\nLater = game\n[game]\nTitle = The Game\nOnlyGame = 1\n");

  Result big = Run("");
  EXPECT_EQ(big.status, 0);
  EXPECT_EQ(big.out.rfind("warning: app.kcf and game.kcf both found on device.\n", 0), 0u) << big.out;
  for (const std::string& line :
       {Line("vkt", "MemSize", "1000"), Line("vkt", "Heap", "6096"), Line("vkt", "Name", "from vkt"),
        Line("vkt", "Later", "app"), Line("vkt", "Modern", "yes"), Line("game", "Title", "The App")})
    EXPECT_NE(big.out.find(line), std::string::npos) << line << "in:\n" << big.out;
  EXPECT_EQ(big.out.find(Line("vkt", "Future", "yes")), std::string::npos);
  EXPECT_EQ(big.out.find(Line("vkt", "Small", "yes")), std::string::npos);  // 1920 x 1080 is no VGA
  EXPECT_EQ(big.out.find(Line("game", "OnlyGame", "1")), std::string::npos);  // game.kcf is not read

  // At 640x480 the VGA condition holds, so Small now has a value. The names differ in case from
  // the files, and the answers follow the order of the --get options.
  Result vga = Run("--desktop 640x480 --get vkt small --get GAME title --get vkt later");
  EXPECT_EQ(vga.status, 0);
  EXPECT_EQ(vga.out, "warning: app.kcf and game.kcf both found on device.\nyes\nThe App\napp\n");
}

TEST_F(KcfFolder, GameFileAloneAndMissingFiles) {
  Write("game.kcf", "[vkt]\nLater = game\n");
  Result r = Run("--get vkt later");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "warning: could not find vkt.kcf, either embedded or as an external file\ngame\n");

  // A key without a value gives 1, a desktop size without a height gives 2.
  Result missing = Run("--get vkt nothing");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(Run("--desktop 12 ").status, 2);
}

}  // namespace
