/*
 * Checks which configuration texts ConfigLoadAll picks up, in what order they override each other,
 * and what it reports when one is missing. The fixture replaces the file reader, the error sink
 * and the source of the prepend and append texts with hooks that work on the globals below. A test
 * fills those globals, calls ConfigLoadAll, then reads the outcome through Get and g_reports. The
 * last test uses the plain fixture and real files in a temporary folder.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <map>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "core/memory/os_memory.h"

namespace {

// Files served from memory in place of the working folder.
std::map<std::string, std::string> g_files;
std::vector<std::string> g_reports;
const char* g_prepend = nullptr;
const char* g_append = nullptr;

// Hands out a malloc'd copy, so the map entry stays intact for later loads. The extra byte keeps
// the allocation non-empty for an empty file; it is not filled in here and the length leaves it
// out.
char* ReadFromMap(const char* name, size_t* length) {
  auto it = g_files.find(name);
  if (it == g_files.end()) return nullptr;
  char* data = static_cast<char*>(std::malloc(it->second.size() + 1));
  std::memcpy(data, it->second.data(), it->second.size());
  *length = it->second.size();
  return data;
}

struct ConfigLoadTest : ConfigTest {
  void SetUp() override {
    ConfigTest::SetUp();
    g_files.clear();
    g_reports.clear();
    g_prepend = g_append = nullptr;
    ConfigInstallFileReader(ReadFromMap);
    // The hooks capture nothing, so they can only reach test state through globals. That is why
    // SetUp has to clear those first.
    RuntimeErrorSinkInstall([](const char* text) { g_reports.push_back(text); });
    ConfigInstallExecTextsSource([](const char** prepend, const char** append) {
      *prepend = g_prepend;
      *append = g_append;
    });
  }
  void TearDown() override {
    // Null takes the hooks out again. DefaultReaderUsesTheWorkingFolder depends on this, as it
    // must not read from the map.
    ConfigInstallFileReader(nullptr);
    RuntimeErrorSinkInstall(nullptr);
    ConfigInstallExecTextsSource(nullptr);
    MemoryOutOfMemoryMarkSet(false);
    ConfigTest::TearDown();
  }
};

TEST_F(ConfigLoadTest, OrderAndOverrides) {
  // Each value names the text that set it, so a result shows the last writer. D is set by prepend,
  // vkt, app and append in turn and ends as "append".
  g_prepend = "[vkt]\nA = prepend\nB = prepend\nC = prepend\nD = prepend\n";
  g_files["vkt.kcf"] = "[vkt]\nB = vkt\nC = vkt\nD = vkt\n";
  g_files["app.kcf"] = "[vkt]\nC = app\nD = app\n";
  g_files["game.kcf"] = "[vkt]\nC = game\nD = game\nG = game\n";
  g_append = "[vkt]\nD = append\n";
  EXPECT_EQ(ConfigLoadAll(), 0);
  EXPECT_EQ(Get("vkt", "A"), "prepend");
  EXPECT_EQ(Get("vkt", "B"), "vkt");
  EXPECT_EQ(Get("vkt", "C"), "app");
  EXPECT_EQ(Get("vkt", "D"), "append");
  EXPECT_EQ(Get("vkt", "G"), std::nullopt);  // app.kcf wins over game.kcf
  EXPECT_EQ(g_reports, std::vector<std::string>{"app.kcf and game.kcf both found on device."});
}

TEST_F(ConfigLoadTest, MissingFilesAndOutOfMemory) {
  g_files["game.kcf"] = "[vkt]\nG = game\n";
  EXPECT_EQ(ConfigLoadAll(), 1);  // no vkt.kcf
  EXPECT_EQ(Get("vkt", "G"), "game");  // what was found is still loaded
  EXPECT_EQ(g_reports, std::vector<std::string>{"could not find vkt.kcf, either embedded or as an external file"});

  g_files.clear();
  g_reports.clear();
  g_files["vkt.kcf"] = "[vkt]\nV = 1\n";
  EXPECT_EQ(ConfigLoadAll(), 1);  // no application file
  EXPECT_TRUE(g_reports.empty());

  MemoryOutOfMemoryMarkSet(true);
  // V was stored by the load before, so it has to be dropped first. Only then does the missing V
  // show that a load under the out-of-memory mark stores nothing.
  Reset();
  EXPECT_EQ(ConfigLoadAll(), 2);
  EXPECT_EQ(Get("vkt", "V"), std::nullopt);
}

// Without an installed reader the files come from the current working folder.
TEST_F(ConfigTest, DefaultReaderUsesTheWorkingFolder) {
  namespace fs = std::filesystem;
  fs::path previous = fs::current_path();
  // The random suffix keeps test runs at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("config-load-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // before the load.
  std::ofstream(folder / "vkt.kcf") << "[vkt]\r\nMemSize = 10\r\n";
  // Top is worked out after game.kcf has replaced 10 with 20, hence 20 + 1 = 21.
  std::ofstream(folder / "game.kcf") << "[vkt]\nMemSize = 20\nTop = [vkt] MemSize + 1";
  fs::current_path(folder);
  s32 result = ConfigLoadAll();
  // Go back before the folder is removed, since some systems refuse to delete the current folder.
  fs::current_path(previous);
  fs::remove_all(folder);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Get("vkt", "MemSize"), "20");
  EXPECT_EQ(Get("vkt", "Top"), "21");  // last line without a line feed
}

}  // namespace
