// The read-string dialog: a line of text from the person.
#include "core/debug/debug_font.h"
#include "core/os/os_extensions.h"
#include "platform/dialog.h"

namespace {

constexpr size_t kResultSize = 1024;
char g_result[kResultSize];

// The extension's terminate: the last text (perhaps a password) does not outlive the run.
void Terminate() { OSReadStringWipe(); }

}  // namespace

const OSRuntimeHooks* OSHooks();

void OSReadStringWipe() { vkt::platform::DialogWipe(g_result, sizeof g_result); }

const char* OSReadStringWithDefault(const char* prompt, const char* defaultText, u32 flags) {
  const OSRuntimeHooks* hooks = OSHooks();
  if (hooks && hooks->threadBlockBegin) hooks->threadBlockBegin();
  OSReadStringWipe();
  vkt::platform::ReadStringRequest request{};
  request.prompt = prompt ? prompt : "";
  static_assert(sizeof(DebugFontTable) == 128 * 7, "the font is 128 rows of 7 bytes, as the dialog reads it");
  request.glyphs = reinterpret_cast<const unsigned char(*)[7]>(DebugFontGlyphs().data());
  request.masked = flags & VKT_READSTRING_MASKED;
  // The default text goes into the plain field, which a masked entry hides.
  request.defaultText = request.masked ? nullptr : defaultText;
  if (flags & VKT_READSTRING_HINT_URL) request.hint = "Please enter a valid URL.";
  if (flags & VKT_READSTRING_HINT_EMAIL) request.hint = "Please enter a valid Email address.";
  bool ok = vkt::platform::DialogReadString(request, g_result, kResultSize);
  if (hooks && hooks->threadBlockEnd) hooks->threadBlockEnd();
  if (!ok) {
    OSReadStringWipe();
    return nullptr;
  }
  return g_result;
}

const char* OSReadString(const char* prompt, u32 flags) { return OSReadStringWithDefault(prompt, nullptr, flags); }

const OSReadStringTable kOSReadStringTable{OSReadString, OSReadStringWithDefault, OSReadString,
                                           OSReadStringWithDefault};

void OSReadStringRegister(ExtRegisterFn registerExtension) {
  if (registerExtension)
    registerExtension("vktOSReadString", &kOSReadStringTable, sizeof kOSReadStringTable, nullptr, nullptr, Terminate,
                      0);
}
