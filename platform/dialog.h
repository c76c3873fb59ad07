// Modal dialogs for the person at the machine: the error dialog and the
// read-string dialog. With a display they are SDL2 windows; without one (or when
// asked to be) they are headless: the text goes to standard error and the debug
// log and the answer comes from what the runtime configured.
#pragma once

#include <cstddef>

namespace vkt::platform {

// Results of the error dialog, as the runtime's error show returns them.
enum DialogResult : int { kDialogContinue = 0, kDialogBreak = 1, kDialogIgnoreAll = 2 };

struct ErrorDialogRequest {
  const char* caption;    // window caption
  const char* title;      // heading above the text
  const char* subtitle;   // second heading line
  const char* text;       // the error
  int buttonSet;          // 0 Continue; 1 Break, Continue; 2 Break, Continue, Ignore All
  const char* breakLabel;  // label of the Break button
  int defaultResult;      // the button with the focus
};

enum class ReadStringSource { DefaultText, StandardInput, Cancel };

struct ReadStringRequest {
  const char* prompt;
  const char* defaultText;  // may be null
  const char* hint;         // may be null
  bool masked;              // the entry is not shown (and standard input is not echoed)
  // The runtime's 128-glyph font (7 row bytes each, bit 0 leftmost) for the dialog's
  // own drawing; without it the dialog is headless.
  const unsigned char (*glyphs)[7];
};

// Whether dialogs are headless: forced, or no display to show them on.
bool DialogIsHeadless();
void DialogForceHeadless(bool on);
// The answers a headless dialog gives.
void DialogSetHeadlessAnswer(int result);
void DialogSetHeadlessReadSource(ReadStringSource source);

int DialogErrorShow(const ErrorDialogRequest& request);
// True with the entered text (UTF-8, terminated, cut to size) for OK; false for Cancel.
bool DialogReadString(const ReadStringRequest& request, char* out, size_t size);

// Overwrites text that must not stay in memory (masked entries); not optimised away.
void DialogWipe(void* block, size_t size);

// Backends.
int DialogErrorShowHeadless(const ErrorDialogRequest& request);
bool DialogReadStringHeadless(const ReadStringRequest& request, char* out, size_t size);
// -1 when SDL cannot show a dialog here (the caller falls back to headless).
int DialogErrorShowSdl(const ErrorDialogRequest& request);
int DialogReadStringSdl(const ReadStringRequest& request, char* out, size_t size);  // 1 OK, 0 cancel, -1 unavailable

}  // namespace vkt::platform

namespace vkt::platform {
// Copies UTF-8 text into out (size bytes with the terminator), cutting at the last whole character.
void DialogCopyUtf8(const char* text, size_t length, char* out, size_t size);
}  // namespace vkt::platform
