// The module's path rules, case by case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kvcrt/kv_path.h"

namespace {

std::string Normalised(const char* path, bool keepCase) {
  // The zero fill and the count of one less than the buffer keep the text terminated however long
  // the path is.
  char buffer[kKvPathBytes] = {};
  std::strncpy(buffer, path, sizeof(buffer) - 1);
  return KvPathNormalise(buffer, keepCase);
}

TEST(KvPathNormalise, ResolvesDotsSeparatorsAndCase) {
  struct Case {
    const char* path;
    // False also lowers the letters, so C.TXT becomes c.txt; true leaves them as they are.
    bool keepCase;
    const char* expected;
  } cases[] = {
      {"A/./b/../C.TXT", false, "a/c.txt"},
      {"A\\.\\b\\..\\C.TXT", false, "a/c.txt"},
      {"A/./b/../C.TXT", true, "A/C.TXT"},
      {"a/..", false, "."},
      {"/", false, "/"},
      {"rom://x//y/", false, "rom://x/y"},
      {"../a", false, "../a"},
      {"../../a/../b", false, "../../b"},
      {"", false, ""},
      {".", false, "."},
      {"./a/./b/.", false, "a/b"},
      {"/a//b/", false, "a/b"},  // the root is dropped: module paths are relative to it
      {"x/a/..", false, "x"},
      {"a/b/../../c", false, "c"},
      {"c:/..", false, "c:/.."},  // a drive letter is never taken away
      {"ram://save/../x.txt", false, "ram://x.txt"},
      {"ram://", false, "ram://"},
      {"a/b.. /", false, "a/b.."},  // trailing blanks and separators go
      {"a/.hidden", false, "a/.hidden"},
  };
  // A ".." takes away the name before it, but stays where there is none: "../../a/../b" loses only
  // "a" and gives "../../b".
  for (const Case& c : cases) EXPECT_EQ(Normalised(c.path, c.keepCase), c.expected) << c.path;
}

TEST(KvPathNormalise, CutsTheResultTo127Characters) {
  std::string longPath(140, 'a');
  EXPECT_EQ(Normalised(longPath.c_str(), false).size(), 127u);
}

TEST(KvPathHelpers, MakeAbsoluteFileNameDirectoryAndJoin) {
  char out[kKvPathBytes];
  EXPECT_STREQ(KvPathMakeAbsolute("Save/./X.txt", out), "Save/X.txt");
  EXPECT_STREQ(KvPathMakeAbsolute("ram://save/x.txt", out), "ram://save/x.txt");
  EXPECT_STREQ(KvPathMakeAbsolute("/a/../b", out), "/a/../b");  // rooted paths pass unchanged
  EXPECT_STREQ(KvPathMakeAbsolute("", out), "");

  // Without the extension the name ends at its first dot, so "a.b.png" gives "a" and not "a.b".
  EXPECT_STREQ(KvPathGetFileName("dir\\a.b.png", out, false), "a");
  EXPECT_STREQ(KvPathGetFileName("dir/a.b.png", out, true), "a.b.png");
  EXPECT_STREQ(KvPathGetFileName("plain", out, true), "plain");

  EXPECT_STREQ(KvPathGetDirectory("a//b", out), "a");
  EXPECT_STREQ(KvPathGetDirectory("//a", out), "/");
  // An empty result stands both for a file directly under the root and for a bare name, so it
  // can't tell the two apart.
  EXPECT_STREQ(KvPathGetDirectory("/a", out), "");
  EXPECT_STREQ(KvPathGetDirectory("name", out), "");
  // Source and result share one buffer here, so the function must not overwrite text it still has
  // to read.
  char inPlace[kKvPathBytes] = "rom://x/y/z.txt";
  EXPECT_STREQ(KvPathGetDirectory(inPlace, inPlace), "rom://x/y");

  struct JoinCase {
    // The buffer's text before the join; the result replaces it, so each row starts from a fresh
    // copy.
    const char* out;
    const char* part;
    const char* expected;
  } joins[] = {{"a", "b", "a/b"}, {"a/", "/b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"", "b", "b"},
               {"a", "", "a"}};
  for (const JoinCase& j : joins) {
    char joined[kKvPathBytes];
    std::strcpy(joined, j.out);
    EXPECT_STREQ(KvPathJoin(joined, j.part, sizeof(joined)), j.expected) << j.out << " + " << j.part;
  }
  char small[8] = "abcdefg";
  EXPECT_STREQ(KvPathJoin(small, "x", sizeof(small)), "abcdefg") << "a full buffer stays as it is";
  // Three letters, the separator and "def" make 7 characters, and the terminator takes the eighth
  // byte.
  char room[8] = "abc";
  EXPECT_STREQ(KvPathJoin(room, "defgh", sizeof(room)), "abc/def") << "cut, always terminated";
}

TEST(KvStrL, CopyAndAppendReportTheLengthTheyTried) {
  char out[6];
  EXPECT_EQ(kvcrt::strlcpy(out, "abcdefgh", sizeof(out)), 8u);
  EXPECT_STREQ(out, "abcde");
  std::strcpy(out, "ab");
  // The return is 2 + 5 = 7, the full length wanted; a value not below the buffer size of 6 tells
  // the caller that the text was cut.
  EXPECT_EQ(kvcrt::strlcat(out, "cdefg", sizeof(out)), 7u);
  EXPECT_STREQ(out, "abcde");
}

}  // namespace
