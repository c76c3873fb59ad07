// The image picker's tables and the open-file dialog's chooser program: what
// it is started with, and which of its output lines become chosen files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_chooser.h"
#include "services/imagepicker/image_picker_types.h"
#include "tests/support/run_program.h"
#include "vkt/vkt_image_picker.h"

namespace {

namespace fs = std::filesystem;
namespace pf = vkt::platform;

// Checks the tables that map file endings to types and filter numbers to patterns, then runs the
// file chooser against a shell script standing in for the real dialog. The fixture writes the
// script once per test, and Run stores the answer and exit status beside it before each start. The
// script saves its arguments, so a test can check both what was passed in and what was made of the
// output. The request is kept between runs of one test, so changes to it add up.
TEST(ImagePickerTypes, TypeComesFromTheFileEndingWhateverItsCase) {
  // Type 7 is the result when the last ending is not a known one: "/p/jpg" has no dot,
  // "/p/a.jpg.txt" counts as txt, and an empty path has no ending.
  struct Case {
    const char* path;
    s32 type;
  } cases[] = {{"/p/photo.JPG", 1}, {"/p/a.jpeg", 1}, {"/p/a.Png", 2},   {"/p/a.bmp", 3},   {"/p/a.gif", 4},
               {"/p/a.3GP", 5},     {"/p/clip.mp4", 5}, {"/p/a.avi", 5}, {"/p/a.m4v", 5},   {"/p/clip.divx", 5},
               {"/p/notes.txt", 7}, {"/p/jpg", 7},     {"/p/a.jpg.txt", 7}, {"/p/a.mpeg", 7}, {"", 7}};
  for (const Case& c : cases) EXPECT_EQ(ImagePickerGuessType(c.path), c.type) << c.path;
}

TEST(ImagePickerTypes, FiltersOfferTheirPatternsThenAll) {
  std::vector<pf::FileChooserFilter> filters;
  ASSERT_TRUE(ImagePickerFilters(5, &filters));
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_NE(filters[0].patterns.find("*.3gp"), std::string::npos) << "3GP videos are offered";
  EXPECT_EQ(filters[1].description, "All (*.*)");
  // The same vector is passed again without clearing; its size going from 2 to 1 shows that each
  // call replaces the old filters.
  ASSERT_TRUE(ImagePickerFilters(6, &filters));
  EXPECT_EQ(filters.size(), 1u) << "the image filter has no All";
  ASSERT_TRUE(ImagePickerFilters(0, &filters));
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].patterns, "*.*");
  for (s32 filter : {-1, 7, 9}) EXPECT_FALSE(ImagePickerFilters(filter, &filters)) << filter;
}

// A chooser that prints the file "answer" beside it and exits with the status
// in "status"; it records its arguments in "args", one a line.
struct FileChooserTest : ::testing::Test {
  void SetUp() override {
    // Results come back as real paths, so the root must be free of symlinks too or the comparisons
    // would fail where the temporary folder is reached through one.
    root = fs::canonical(folder.path);
    program = root / "chooser";
    // The script finds its files through its own path, so it does not depend on the working
    // directory. The stream is a temporary and closes at the end of the statement, before the
    // script is run.
    std::ofstream(program) << "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/args\"\n"
                              "cat \"$d/answer\"\nexit $(cat \"$d/status\")\n";
    fs::permissions(program, fs::perms::owner_all);
    request.program = program.string();
    request.filters = {{"Jpeg File (*.jpg; *.jpeg)", "*.jpg;*.jpeg"}, {"All (*.*)", "*.*"}};
  }
  // Both files are written before the start because the script reads them while it runs.
  pf::FileChooserResult Run(const std::string& answer, int status) {
    folder.Write("answer", answer);
    folder.Write("status", std::to_string(status));
    return pf::FileChooserRun(request);
  }
  vkt_test::TempFolder folder{"file-chooser"};
  fs::path root, program;
  pf::FileChooserRequest request;
};

TEST_F(FileChooserTest, ArgumentsCarryTheFiltersAndMultipleSelectionOnlyWhenAsked) {
  ASSERT_EQ(Run("", 0).outcome, pf::FileChooserOutcome::Chosen);
  std::string args = vkt_test::ReadWholeFile(root / "args");
  // Patterns joined by ";" in the request are passed separated by spaces. Comparing the whole text
  // also proves that no --multiple is sent by default.
  EXPECT_EQ(args, "--file-selection\n--file-filter=Jpeg File (*.jpg; *.jpeg) | *.jpg *.jpeg\n"
                  "--file-filter=All (*.*) | *.*\n");
  request.multiple = true;
  Run("", 0);
  args = vkt_test::ReadWholeFile(root / "args");
  // The separator is itself a newline, so it is followed by a second one from the script's printf.
  EXPECT_NE(args.find("--multiple\n--separator=\n\n"), std::string::npos) << args;
  EXPECT_EQ(args.find("--attach"), std::string::npos) << "no owner window, no attach";
  request.parentWindow = 0x40000a;
  Run("", 0);
  args = vkt_test::ReadWholeFile(root / "args");
  // The window number is passed in decimal: 0x40000a is 4194304 + 10 = 4194314.
  EXPECT_NE(args.find("--attach=4194314\n"), std::string::npos) << args;
}

TEST_F(FileChooserTest, OnlyExistingRegularFilesComeBackAsRealPaths) {
  folder.Write("real/photo.jpg", "x");
  folder.Write("tab\tname.jpg", "x");
  fs::create_symlink(root / "real" / "photo.jpg", root / "link.jpg");
  fs::create_symlink(root / "real", root / "linked-folder");
  // Of these lines only link.jpg and the path through linked-folder survive. The folder, the
  // missing file, the empty line, the name ending in a carriage return and the device are dropped,
  // and so is the name with a tab, although that file exists.
  std::string lines = (root / "link.jpg").string() + "\n" + (root / "real").string() + "\n" +
                      (root / "missing.jpg").string() + "\n" + (root / "tab\tname.jpg").string() + "\n" +
                      (root / "linked-folder" / ".." / "real" / "photo.jpg").string() + "\n\n" +
                      (root / "real" / "photo.jpg\r").string() + "\n/dev/null\n";
  pf::FileChooserResult result = Run(lines, 0);
  ASSERT_EQ(result.outcome, pf::FileChooserOutcome::Chosen);
  std::string real = (root / "real" / "photo.jpg").string();
  // Both survivors resolve to the same file and both are kept: duplicates are not merged.
  EXPECT_EQ(result.paths, (std::vector<std::string>{real, real}));
}

TEST_F(FileChooserTest, StatusOneCancelsAndOtherEndingsFailWithAReason) {
  folder.Write("real.jpg", "x");
  // The answer names a real file on purpose, so the empty path list shows that the exit status
  // decides, not the output.
  pf::FileChooserResult result = Run((root / "real.jpg").string() + "\n", 1);
  EXPECT_EQ(result.outcome, pf::FileChooserOutcome::Cancelled);
  EXPECT_TRUE(result.paths.empty());
  result = Run((root / "real.jpg").string() + "\n", 5);
  EXPECT_EQ(result.outcome, pf::FileChooserOutcome::Failed);
  EXPECT_TRUE(result.paths.empty());
  EXPECT_NE(result.detail.find("status 5"), std::string::npos) << result.detail;
  // A program that cannot be started gives the same outcome as a bad exit status; only the detail
  // text differs.
  request.program = (root / "no-such-chooser").string();
  result = pf::FileChooserRun(request);
  EXPECT_EQ(result.outcome, pf::FileChooserOutcome::Failed);
  EXPECT_NE(result.detail.find("could not be started"), std::string::npos) << result.detail;
}

}  // namespace
