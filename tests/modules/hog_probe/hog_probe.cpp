// A game module that brings up the hidden-object game core's services in the
// order the game starts them (debug log, settings, strings, saved data,
// profiles, factories, dispatcher), runs the script named by [hogprobe]
// script (a data-folder file, one action a line), shuts the services down in
// reverse order and writes what it was asked to dump to ram://probe.txt.
// Reports and log lines go to ram://log.txt. Actions:
//   profile create <name> | profile select <i> | profile delete <i>
//   build <entity name> [<parent>]   an entity from the entity factory, under
//                                    the named node or the root "AppDisplay"
//   add <entity> <component type>    a component by its type name
//   message hog <name> [<entity>]    a message on the hidden-object dispatcher,
//                                    with the named entity as its payload
//   set global|user <key> <value>    an entry of the saved data
//   dump keys global|user            the table's entries, one "k=v" a line
//   dump node <name>                 the node's saved state and, for each
//                                    entity below it, "<name> <base>|<item>|<display>"
//   quit                             stops the script
#include <string>
#include <vector>

#include "krappcore/src/krCProfileManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/debug/krIDebug.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krCHogComponentFactory.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krHogMessages.h"
#include "kvcrt/api/kv_api.h"

namespace {

std::string g_dump;
krINode* g_root = nullptr;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.emplace_back(line, at, end - at);
    at = end;
  }
  return words;
}

// The text after the first n words, for names with blanks.
std::string Rest(const std::string& line, size_t n) {
  size_t at = 0;
  for (size_t word = 0; word < n; ++word) {
    while (at < line.size() && line[at] == ' ') ++at;
    while (at < line.size() && line[at] != ' ') ++at;
  }
  while (at < line.size() && line[at] == ' ') ++at;
  return line.substr(at);
}

void EntitiesDump(krINode* node) {
  if (auto* entity = dynamic_cast<krCEntity*>(node)) {
    if (auto* names = dynamic_cast<krCNameComponent*>(entity->componentGet(krNIds::krCNameComponent)))
      g_dump += entity->nameGet() + " " + names->baseNameGet() + "|" + names->itemNameGet() + "|" +
                names->nameStrGet() + "\n";
  }
  for (krINode* child : node->childrenGet()) EntitiesDump(child);
}

krCVariableTable* Table(const std::string& which) {
  if (which == "global") return krCGlobalSavedData::instanceGet();
  if (which == "user") return krCUserSavedData::instanceGet();
  return nullptr;
}

void TableDump(const krCVariableTable* table) {
  if (!table) return;
  for (const auto& [name, value] : table->entriesGet()) g_dump += name + "=" + value + "\n";
}

// False at quit.
bool ActionRun(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty() || words[0][0] == '#') return true;
  const std::string& verb = words[0];
  const std::string what = words.size() > 1 ? words[1] : std::string();
  if (verb == "quit") return false;
  if (verb == "profile" && krCProfileManager::instanceGet()) {
    krCProfileManager* profiles = krCProfileManager::instanceGet();
    if (what == "create") profiles->profileCreate(Rest(line, 2));
    else if (what == "select") profiles->profileSelect(krStr(Rest(line, 2)).s32Get());
    else if (what == "delete") profiles->profileDelete(krStr(Rest(line, 2)).s32Get());
    else krLog("hogprobe::action", "unknown profile action %s", what.c_str());
  } else if (verb == "build" && words.size() >= 2) {
    krINode* parent = words.size() > 2 ? g_root->descendantFind(words[2]) : g_root;
    krCEntity* entity = krCEntityFactory::instanceGet()->entityConstruct(words[1]);
    if (!entity) krLog("hogprobe::action", "no plan builds %s", words[1].c_str());
    else if (parent) parent->childAdd(entity);
    else delete entity;
  } else if (verb == "add" && words.size() == 3) {
    krCEntity* entity = g_root->entityFind(words[1]);
    if (entity) entity->componentAdd(krCUniqueId(krStr(words[2])));
  } else if (verb == "message" && words.size() >= 3 && what == "hog") {
    const krCMessageCatalogueEntry* entry = krNHogMessages::entryFind(words[2]);
    if (!entry || entry->dispatcher != krEMessageDispatcher::Hog) {
      krLog("hogprobe::action", "%s is no hidden-object message", words[2].c_str());
      return true;
    }
    void* payload = krNHogMessages::emptyPayloadGet();
    if (words.size() > 3) payload = g_root->entityFind(words[3]);
    const bool handled = krCHogMessageDispatcher::instanceGet()->messageDispatch(*entry->id, payload);
    krLog("hogprobe::action", "%s handled %d", words[2].c_str(), handled ? 1 : 0);
  } else if (verb == "set" && words.size() >= 3) {
    if (krCVariableTable* table = Table(what)) table->strSet(words[2], Rest(line, 3));
  } else if (verb == "dump" && what == "keys" && words.size() == 3) {
    TableDump(Table(words[2]));
  } else if (verb == "dump" && what == "node" && words.size() == 3) {
    if (krINode* node = g_root->descendantFind(words[2])) {
      krStr saved;
      node->treeSave(saved);
      g_dump += "state " + saved + "\n";
      EntitiesDump(node);
    }
  } else {
    krLog("hogprobe::action", "cannot run: %s", line.c_str());
  }
  return true;
}

void ScriptRun() {
  char script[256] = "";
  if (vktConfigGetString("hogprobe", "script", script) != 0 || !script[0]) return;
  const krCResourceName name(script, 0);
  const s32 size = krIFile::sizeGet(name);
  boost::shared_ptr<krIFile> file = krIFile::create();
  if (size <= 0 || !file->open(name, krIFile::kModeRead)) {
    krLog("hogprobe::script", "cannot read %s", script);
    return;
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (!file->read(text.data(), static_cast<u32>(size))) return;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (!ActionRun(line)) break;
  }
}

void DumpWrite() {
  if (vktFile* out = vktFileOpen("ram://probe.txt", "wb")) {
    vktFileWrite(g_dump.data(), 1, g_dump.size(), out);
    vktFileClose(out);
  }
}

}  // namespace

int main(int, char**) {
  krIDebug::create();
  krCAppSettings::create();
  krCLocalisedStrings::create();
  krINode::staticVectorsCreate();
  krCHogGlobalSavedData::create();
  krCHogUserSavedData::create();
  krCProfileManager::create();
  g_root = new krINode(krStr("AppDisplay"));
  krCHogComponentFactory::create();
  krCHogEntityFactory::create();
  krCHogMessageDispatcher::create();

  ScriptRun();

  delete g_root;
  krCEntityFactory::destroy();
  krCComponentFactory::destroy();
  krCProfileManager::destroy();
  krCHogMessageDispatcher::destroy();
  krINode::staticVectorsDestroy();
  krCLocalisedStrings::destroy();
  krCAppSettings::destroy();
  krIDebug::destroy();
  DumpWrite();
  return 0;
}
