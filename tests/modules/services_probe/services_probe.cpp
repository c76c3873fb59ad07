// A game module for the device services' end-to-end tests. [probe] action
// picks what it exercises ("contacts", "picker", "clipboard", "sensors"); it
// writes one "name=value" line per fact to ram://services.txt.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "vkt/vkt_contacts.h"
#include "vkt/vkt_image_picker.h"
#include "vkt/vkt_sensors.h"

namespace {

// The report grows in place: g_length counts the text bytes used without the terminator, so each
// new line starts on the old terminator and overwrites it.
char g_report[8192];
size_t g_length = 0;

// The attribute makes the compiler check the arguments against the format as it does for printf; 2
// and 3 are the positions of the format and of its first argument, counted from 1.
void Fact(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats the value first and the line second. A value longer than 511 characters is cut to that
// length.
void Fact(const char* name, const char* format, ...) {
  char value[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(value, sizeof value, format, args);
  va_end(args);
  int n = std::snprintf(g_report + g_length, sizeof g_report - g_length, "%s=%s\n", name, value);
  // n is the length the line needed, not what was written. With 10 bytes left, a line of 9
  // characters fits with its terminator; one of 10 does not, so g_length stays and the next fact
  // overwrites the cut text.
  if (n > 0 && size_t(n) < sizeof g_report - g_length) g_length += size_t(n);
}

void WriteReport() {
  vktFile* file = vktFileOpen("ram://services.txt", "wb");
  if (!file) return;
  vktFileWrite(g_report, 1, g_length, file);
  vktFileClose(file);
}

void Contacts() {
  vktContactsExt c{};
  Fact("contacts.get", "%d", vktExtGet("vktContacts", &c, sizeof c));
  // c starts zeroed, so a null count means that the table was not filled in; contacts.get is then
  // the one fact reported.
  if (!c.count) return;
  Fact("contacts.count", "%d", c.count());
  Fact("contacts.name1", "%s", c.fieldName(1));
  Fact("contacts.name44", "%s", c.fieldName(44));
  Fact("contacts.name-1", "%s", c.fieldName(-1));
  Fact("contacts.supported14", "%d", c.isFieldSupported(14));
  Fact("contacts.supported15", "%d", c.isFieldSupported(15));
  // Reads the error and drops it, so that the next fact shows what getInt left and not an earlier
  // call.
  c.errorGet();
  // The result goes into v first because C++ does not fix the order in which arguments are
  // evaluated; inside the Fact call, errorGet might run before getInt.
  s32 v = c.getInt(1);
  Fact("contacts.getInt1", "%d err=%d", v, c.errorGet());
  v = c.getInt(2);
  Fact("contacts.getInt2", "err=%d", c.errorGet());
  Fact("contacts.create", "%d", c.create());
  v = c.idAtIndex(0);
  Fact("contacts.idAt0", "%d err=%d", v, c.errorGet());
  v = c.update();
  Fact("contacts.update", "%d err=%d", v, c.errorGet());
  char buffer[16] = "x";
  v = c.getField(12345, 1, buffer, sizeof buffer, 0);
  Fact("contacts.getField", "%d err=%d", v, c.errorGet());
  v = c.remove(12345);
  Fact("contacts.remove", "%d err=%d text=%s", v, c.errorGet(), c.errorGetString());
}

void Picker() {
  vktImagePickerExt p{};
  Fact("picker.get", "%d", vktExtGet("vktImagePicker", &p, sizeof p));
  if (!p.pick) return;
  // Each pick is one answer of the test's chooser script, in this order.
  const s32 picks[][2] = {{1, 1}, {0, 0}, {0, 1}, {0, 1}, {0, 5}, {0, 0}, {0, 1}};
  // Row 0 becomes picker.pick1 and row 6 picker.pick7. A row added or moved shifts the script's
  // answers for the rows after it.
  for (size_t i = 0; i < sizeof picks / sizeof picks[0]; ++i) {
    p.errorGet();
    s32 added = p.pick(picks[i][0], picks[i][1]);
    char name[32];
    std::snprintf(name, sizeof name, "picker.pick%zu", i + 1);
    // The error is kept in a variable because it is used twice: as a number, and to choose between
    // the error text and an empty string.
    s32 error = p.errorGet();
    Fact(name, "%d err=%d count=%d text=%s", added, error, p.resultCount(), error ? p.errorGetString() : "");
  }
  s32 v = p.pick(9, 1);
  Fact("picker.filter9", "%d err=%d", v, p.errorGet());
  v = p.pick(7, 1);
  Fact("picker.filter7", "%d err=%d", v, p.errorGet());
  v = p.pick(0, -1);
  Fact("picker.limit-1", "%d err=%d", v, p.errorGet());
  v = p.pickOther(0, 1);
  Fact("picker.other", "%d err=%d", v, p.errorGet());
  v = p.saveToGallery("raw:///tmp/x.jpg");
  Fact("picker.gallery", "%d err=%d text=%s", v, p.errorGet(), p.errorGetString());
  s32 count = p.resultCount();
  for (s32 i = 0; i < count; ++i) {
    const vktImagePickerResult* r = p.result(i);
    char name[32];
    std::snprintf(name, sizeof name, "picker.result%d", i);
    Fact(name, "%d %d %d %s", r->type, r->typeGuessed, r->pathSize, r->path);
  }
  // Valid indexes end at count - 1, so this asks for the first one past the end: with 3 results,
  // index 3.
  const vktImagePickerResult* outside = p.result(count);
  Fact("picker.resultAtCount", "%s err=%d", outside ? "some" : "null", p.errorGet());
  // clear runs in its own statement so that the resultCount in the fact is surely taken after it.
  s32 cleared = p.clear();
  Fact("picker.clear", "%d count=%d", cleared, p.resultCount());
}

void Clipboard() {
  vktClipboardExt c{};
  Fact("clipboard.get", "%d", vktExtGet("vktClipboard", &c, sizeof c));
  if (!c.setText) return;
  Fact("clipboard.setAbc", "%d", c.setText("abc"));
  char buffer[10];
  // Filled with '#' and not with zeros, so the terminator that ends the printed text has to come
  // from getText itself.
  std::memset(buffer, '#', sizeof buffer);
  s32 v = c.getText(buffer, 10);
  Fact("clipboard.get10", "%d %s", v, buffer);
  std::memset(buffer, '#', sizeof buffer);
  // Passes a size of 2 for a text of three characters, although the buffer holds 10, to record how
  // a short size is handled.
  v = c.getText(buffer, 2);
  Fact("clipboard.get2", "%d %s", v, buffer);
  Fact("clipboard.setEmpty", "%d", c.setText(""));
  Fact("clipboard.getEmpty", "%d", c.getText(buffer, 10));
  Fact("clipboard.setNull", "%d", c.setText(nullptr));
}

void Sensors() {
  vktAccelerometerGetError();
  s32 v = vktAccelerometerStart();
  Fact("accel.start", "%d err=%d", v, vktAccelerometerGetError());
  v = vktAccelerometerGetZ();
  Fact("accel.z", "%d err=%d", v, vktAccelerometerGetError());
  v = vktAccelerometerGetInt(0);
  Fact("accel.int0", "%d err=%d", v, vktAccelerometerGetError());
  v = vktAccelerometerGetInt(1);
  Fact("accel.int1", "%d err=%d", v, vktAccelerometerGetError());
  v = vktVibraGetInt(0);
  Fact("vibra.int0", "%d err=%d", v, vktVibraGetError());
  v = vktVibraGetInt(1);
  Fact("vibra.int1", "%d err=%d", v, vktVibraGetError());
  v = vktVibraGetInt(2);
  Fact("vibra.int2", "%d err=%d", v, vktVibraGetError());
  v = vktVibraSetInt(2, 7);
  Fact("vibra.set2", "%d err=%d", v, vktVibraGetError());
  vktVibraStop();
  Fact("vibra.stop", "err=%d", vktVibraGetError());
  v = vktVibraGetInt(3);
  Fact("vibra.int3", "%d err=%d text=%s", v, vktVibraGetError(), vktVibraGetErrorString());
  v = vktVibraVibrate(50, 100);
  Fact("vibra.vibrate", "%d err=%d", v, vktVibraGetError());
  const char* const compasses[] = {"vktCompass", "Compass"};
  for (const char* name : compasses) {
    vktCompassExt c{};
    char key[32];
    std::snprintf(key, sizeof key, "compass.%s", name);
    s32 got = vktExtGet(name, &c, sizeof c);
    // Without a filled table the function pointers in c cannot be called, so just the failed get
    // is reported and the next name is tried.
    if (got != 0) {
      Fact(key, "get=%d", got);
      continue;
    }
    // The heading is read once before start and once after it; separate statements keep that
    // order.
    s32 before = c.headingGet();
    s32 start = c.start();
    s32 out[4] = {7, 7, 7, 7};
    Fact(key, "get=0 before=%d start=%d heading=%d data=%d", before, start, c.headingGet(), c.dataGet(out));
    c.stop();
  }
  const char* const locations[] = {"vktLocation", "Location"};
  for (const char* name : locations) {
    vktLocationExt l{};
    char key[32];
    std::snprintf(key, sizeof key, "location.%s", name);
    Fact(key, "get=%d", vktExtGet(name, &l, sizeof l));
  }
}

}  // namespace

// Runs the one group that action names, then writes the file. An action that matches none still
// leaves an empty file, since WriteReport is called regardless.
int main(int, char**) {
  char action[256] = "";
  vktConfigGetString("probe", "action", action);
  if (!std::strcmp(action, "contacts")) Contacts();
  if (!std::strcmp(action, "picker")) Picker();
  if (!std::strcmp(action, "clipboard")) Clipboard();
  if (!std::strcmp(action, "sensors")) Sensors();
  WriteReport();
  return 0;
}
