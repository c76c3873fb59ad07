// A game module that runs the framework base inside the real host and writes
// what it saw to ram://probe.txt, one "name=value" line per fact; its reports
// and log lines go to ram://log.txt through the debug service. [probe] run
// names the run in a log line; [probe] action chooses what else it does:
//   saveloop  rewrites ram://global.txt for ever with a table that grows each
//             round (k0..kN and round = N), until the host is killed
//   check     loads ram://global.txt and writes "table=<entries> <complete>"
//   bigsave   saves a small table, then one of [probe] bytes bytes, and writes
//             "bigsave=<first saved> <second saved>"
//   scene     runs 100 frames of an entity tree that grows and prunes itself,
//             then writes "scene=<entities> <components> <saved state>" and,
//             after the factories and then the tree are gone,
//             "scenegone=<live components>"
//   filereports  counts a data file's reports while a runtime thread of its
//             own logs beside it, then opens and closes files while that
//             thread logs (both into log.txt); writes "threads=<made> <joined>"
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "krcore/debug/krDebugReport.h"
#include "krcore/debug/krIDebug.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/impl/velmorand/windowsMouseExt.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krIFileListBuilder.h"
#include "kvcrt/api/kv_api.h"
#include "vkt/vkt_name_hash.h"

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

std::string Value(int index) { return "value " + std::to_string(index) + std::string(40 + index % 50, 'x'); }

void SaveLoop() {
  krCVariableTable table;
  krCResourceName name("global.txt", 1);
  for (int round = 0;; ++round) {
    table.strSet("k" + std::to_string(round), Value(round));
    table.s32Set("round", round);
    table.fileSave(name);
  }
}

void Check() {
  krCVariableTable table;
  table.fileLoad(krCResourceName("global.txt", 1));
  int round = table.s32GetOrDefault("round", -1);
  bool complete = round >= 0 && table.entryCountGet() == static_cast<size_t>(round) + 2;
  for (int i = 0; complete && i <= round; ++i) complete = table.strGet("k" + std::to_string(i)) == Value(i);
  Fact("table", std::to_string(table.entryCountGet()) + " " + std::to_string(complete));
}

void BigSave() {
  s32 bytes = 0;
  if (vktConfigGetInt("probe", "bytes", &bytes) != 0) bytes = 0;
  krCResourceName name("global.txt", 1);
  krCVariableTable small;
  small.strSet("size", "small");
  bool first = small.fileSave(name);
  krCVariableTable big;
  big.strSet("size", std::string(static_cast<size_t>(bytes), 'b'));
  bool second = big.fileSave(name);
  Fact("bigsave", std::to_string(first) + " " + std::to_string(second));
}

int g_liveComponents = 0;
const krCUniqueId kGrow{krStr("ProbeGrow")};
const krCUniqueId kStill{krStr("ProbeStill")};

struct ProbeStill : krIComponent {
  explicit ProbeStill(krCEntity* owner) : krIComponent(owner) { ++g_liveComponents; }
  ~ProbeStill() override { --g_liveComponents; }
  void stateSave(krStr& text) override { krINode::s32Save(text, 7); }
};

// Every third frame adds a sibling (deferred: the parent is iterating);
// entities more than two levels down destroy themselves with their parent.
struct ProbeGrow : ProbeStill {
  explicit ProbeGrow(krCEntity* owner) : ProbeStill(owner) {}
  void update(s32) override {
    krCEntity* entity = entityGet();
    krINode* parent = entity->parentGet();
    if (++frames % 3 == 0 && parent->childrenGet().size() < 4)
      parent->childAdd(krCEntityFactory::instanceGet()->entityConstruct(krStr("TST-sibling")));
    if (frames == 5) entity->childAdd(krCEntityFactory::instanceGet()->entityConstruct(krStr("TST-child")));
    if (parent->parentGet() && parent->parentGet()->parentGet() && frames == 7) {
      entity->destroy();
      if (parent->parentGet()->parentGet()->parentGet() == nullptr) parent->destroy();
    }
  }
  int frames = 0;
};

struct ProbeComponentFactory : krCComponentFactory {
  static void create() { install(new ProbeComponentFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kGrow, creatorOf<ProbeGrow>);
    creatorRegister(kStill, creatorOf<ProbeStill>);
  }
};

struct ProbeEntityFactory : krCEntityFactory {
  static void create() { install(new ProbeEntityFactory()); }
  void constructionPlansRegisterDo() override {
    krCEntityFactory::constructionPlansRegisterDo();
    planRegister(krStr("TST-"), {kGrow, kStill});
  }
};

size_t EntitiesCount(const krINode& node, size_t* components) {
  size_t count = 0;
  for (krINode* child : node.childrenGet()) {
    auto* entity = dynamic_cast<krCEntity*>(child);
    if (!entity) continue;
    *components += entity->componentCountGet();
    count += 1 + EntitiesCount(*entity, components);
  }
  return count;
}

void Scene() {
  krINode::staticVectorsCreate();
  ProbeComponentFactory::create();
  ProbeEntityFactory::create();
  auto* root = new krINode(krStr("AppDisplay"));
  root->childAdd(krCEntityFactory::instanceGet()->entityConstruct(krStr("TST-first")));
  for (int frame = 0; frame < 100; ++frame) {
    root->update(16);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
  }
  size_t components = 0;
  const size_t entities = EntitiesCount(*root, &components);
  krStr saved;
  auto* small = new krCEntity(krStr("abc"));
  small->componentAdd(kStill);
  small->treeSave(saved);
  delete small;
  Fact("scene", std::to_string(entities) + " " + std::to_string(components) + " " + std::to_string(components ==
       static_cast<size_t>(g_liveComponents)) + " " + std::string(saved));
  // Shut-down order: the factories go before the tree.
  krCEntityFactory::destroy();
  krCComponentFactory::destroy();
  delete root;
  krINode::staticVectorsDestroy();
  Fact("scenegone", std::to_string(g_liveComponents));
}

// The vktThread extension's entries this probe uses, in its table's order.
using ThreadCreate = s32 (*)(s32 (*)(void*), void*, void (*)(void*, void*), s32, void*);
using ThreadJoin = s32 (*)(s32, s32*);
constexpr int kThreadCreate = 3, kThreadJoin = 7, kThreadEntries = 19;

s32 LogLines(void*) {
  for (int i = 0; i < 20; ++i) krLog("probe::other", "line %d", i);
  return 1;
}

int g_otherDone = 0;

s32 LogMeanwhile(void*) {
  for (int i = 0; i < 200; ++i) krLog("probe::other", "meanwhile %d", i);
  __atomic_store_n(&g_otherDone, 1, __ATOMIC_RELEASE);
  return 2;
}

// A data file's reports are those of the thread reading it: the lines a
// runtime thread of the module writes meanwhile are told as they come, and
// the file's count line tells only its own.
void FileReports() {
  void* thread[kThreadEntries] = {};
  if (vktExtGetHash(vktNameHashFolded("vktThread"), thread, sizeof thread) != 0) {
    Fact("threads", "no vktThread extension");
    return;
  }
  auto create = reinterpret_cast<ThreadCreate>(thread[kThreadCreate]);
  auto join = reinterpret_cast<ThreadJoin>(thread[kThreadJoin]);
  int made = 0, joined = 0;
  {
    krCFileReports reports("probe::load", krStr("scenes/a/coords.txt"));
    for (int i = 0; i < krCFileReports::kTold + 2; ++i) krLog("probe::load", "fault %d", i);
    s32 other = create(LogLines, nullptr, nullptr, 0, nullptr);
    s32 result = 0;
    made += other != 0;
    joined += other != 0 && join(other, &result) == 0 && result == 1;
  }
  // Files opened and closed on this thread while the other reports: neither
  // side reaches the other's count.
  s32 other = create(LogMeanwhile, nullptr, nullptr, 0, nullptr);
  made += other != 0;
  while (other != 0 && !__atomic_load_n(&g_otherDone, __ATOMIC_ACQUIRE)) {
    krCFileReports reports("probe::load", krStr("scenes/b/coords.txt"));
    vktDeviceYield(0);
  }
  s32 result = 0;
  joined += other != 0 && join(other, &result) == 0 && result == 2;
  Fact("threads", std::to_string(made) + " " + std::to_string(joined));
}

void FactsWrite() {
  if (vktFile* out = vktFileOpen("ram://probe.txt", "wb")) {
    vktFileWrite(g_facts.data(), 1, g_facts.size(), out);
    vktFileClose(out);
  }
}

}  // namespace

int main(int, char**) {
  char action[32] = "";
  if (vktConfigGetString("probe", "action", action) != 0) action[0] = '\0';
  if (std::strcmp(action, "saveloop") == 0) SaveLoop();
  if (std::strcmp(action, "scene") == 0) {
    krIDebug::create();
    Scene();
    krIDebug::destroy();
    FactsWrite();
    return 0;
  }
  if (std::strcmp(action, "filereports") == 0) {
    krIDebug::create();
    FileReports();
    krIDebug::destroy();
    FactsWrite();
    return 0;
  }
  if (std::strcmp(action, "check") == 0 || std::strcmp(action, "bigsave") == 0) {
    krIDebug::create();
    if (action[0] == 'c') Check();
    else BigSave();
    krIDebug::destroy();
    FactsWrite();
    return 0;
  }
  ConstantsCheck();
  FilesCheck();
  MouseCheck();
  DebugCheck();
  FactsWrite();
  return 0;
}
