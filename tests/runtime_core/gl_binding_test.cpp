// Which graphics entries each GL back end offers: the other back end's entries
// are the zero stub and never reach a library.
#include <gtest/gtest.h>

#include <cstring>

#include "display/gl/gl_binding.h"

namespace {

using namespace vkt::gl;

int SlotOf(const char* name) {
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (std::strcmp(SlotName(slot), name) == 0) return slot;
  return -1;
}

TEST(GlBinding, EachBackEndLacksExactlyTheOtherOnesEntries) {
  int stubbedUnderGles2 = 0, stubbedUnderGles1 = 0, stubbedUnderBoth = 0;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    bool gles2 = SlotAvailable(slot, kBackendGles2), gles1 = SlotAvailable(slot, kBackendGles1);
    stubbedUnderGles2 += !gles2;
    stubbedUnderGles1 += !gles1;
    stubbedUnderBoth += !gles1 && !gles2;
  }
  // Every name of the two lists is an entry of the API list (a misspelt one
  // would leave its entry reaching the wrong library).
  EXPECT_EQ(stubbedUnderGles2, 92);
  EXPECT_EQ(stubbedUnderGles1, 89);
  EXPECT_EQ(stubbedUnderBoth, 0);

  struct Case {
    const char* name;
    bool gles2, gles1;
  } cases[] = {{"glClear", true, true},        {"eglSwapBuffers", true, true}, {"glUniform1f", true, false},
               {"eglBindAPI", true, false},    {"glMatrixMode", false, true},  {"eglSurfaceAttrib", false, true},
               {"glGenerateMipmap", true, false}, {"glTexEnviv", false, true}};
  for (const Case& c : cases) {
    int slot = SlotOf(c.name);
    ASSERT_GE(slot, 0) << c.name;
    EXPECT_EQ(SlotAvailable(slot, kBackendGles2), c.gles2) << c.name;
    EXPECT_EQ(SlotAvailable(slot, kBackendGles1), c.gles1) << c.name;
  }
}

}  // namespace
