// A game module that runs the framework base inside the real host and writes
// what it saw to ram://probe.txt, one "name=value" line per fact; its reports
// and log lines go to ram://log.txt through the debug service. [probe] run
// names the run in a log line.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "krcore/debug/krIDebug.h"
#include "krcore/impl/velmorand/windowsMouseExt.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krcore/krIFileListBuilder.h"
#include "kvcrt/api/kv_api.h"

namespace {

std::string g_facts;

void Fact(const char* name, const std::string& value) { g_facts += std::string(name) + "=" + value + "\n"; }

// Checked when main starts: every constant was built before it.
void ConstantsCheck() {
  u32 count = 0;
  const krCIdentifierEntry* ids = krFrameworkIdentifiersGet(&count);
  std::set<u32> values;
  bool matching = krFrameworkConstantsBuilt();
  for (u32 i = 0; i < count; ++i) {
    values.insert(ids[i].identifier->valueGet());
    matching = matching && ids[i].identifier->valueGet() == krCUniqueId::hashGet(ids[i].name);
  }
  u32 textCount = 0;
  const krCTextEntry* texts = krFrameworkTextsGet(&textCount);
  for (u32 i = 0; i < textCount; ++i) matching = matching && *texts[i].text == texts[i].literal;
  Fact("constants", std::to_string(matching) + " " + std::to_string(count) + " " + std::to_string(values.size()));
}

void FilesCheck() {
  boost::shared_ptr<krIFile> file = krIFile::create();
  krCResourceName splash("gui/splashScreen/splashScreen.txt", 0);
  char text[64] = {};
  s32 size = krIFile::sizeGet(splash);
  bool opened = file->open(splash, krIFile::kModeRead);
  if (opened && size > 0 && size < 63) file->read(text, static_cast<u32>(size));
  Fact("splash", std::string(splash.pathGet()) + " " + std::to_string(opened) + " " + text);

  std::string listed;
  for (const krCFileListEntry& entry : krIFileListBuilder::fileListGet("levels", "scene", true))
    listed += entry.folderGet() + "/" + entry.nameGet() + " ";
  Fact("list", listed);
}

void MouseCheck() {
  Fact("mouse", std::to_string(windowsMouseExtAvailable()) + " " + std::to_string(windowsMouseExtPointerInClient()));
}

void DebugCheck() {
  char run[64] = "";
  if (vktConfigGetString("probe", "run", run) != 0) run[0] = '\0';
  krIDebug::create();
  krLog("probe::main", "run %s", run);
  boost::shared_ptr<krIFile> closed = krIFile::create();
  char byte;
  closed->read(&byte, 1);
  krLog("probe::main", "no line feed");
  std::string big(5000, 'x');
  krLog("probe::main", "%s", big.c_str());
  krIDebug::destroy();
  krLog("probe::main", "after destroy %d", 1);
}

void FactsWrite() {
  if (vktFile* out = vktFileOpen("ram://probe.txt", "wb")) {
    vktFileWrite(g_facts.data(), 1, g_facts.size(), out);
    vktFileClose(out);
  }
}

}  // namespace

int main(int, char**) {
  ConstantsCheck();
  FilesCheck();
  MouseCheck();
  DebugCheck();
  FactsWrite();
  return 0;
}
