/*
 * Owns the one GUI message dispatcher and carries out the GUI actions that need no listener.
 * messageDispatch sorts by id: its own four actions are handled here from the krCGuiActionRecord
 * in the payload, and other messages go on to the base class. Loading climbs from the sending
 * button to find a parent GUI; closing searches the display by name.
 */
#include "krappcore/krCGuiMessageDispatcher.h"

#include "krappcore/krIDisplay.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/krIHardware.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"

namespace {
krCGuiMessageDispatcher* g_dispatcher = nullptr;

constexpr u32 kDataFile = 0;

// The node a GUI without a parent GUI is built under: the application's
// "AppDisplay", or the display root itself before that exists.
krINode* TopLevelParentGet() {
  krIDisplay* display = krIDisplay::instanceGet();
  if (!display) return nullptr;
  for (krINode* child : display->childrenGet())
    if (child && child->nameGet() == "AppDisplay") return child;
  return display;
}

// Empty when the record has no sender or the sender has no entity, so callers need not check
// first.
krStr SenderNameGet(const krCGuiActionRecord& record) {
  if (record.sender && record.sender->entityGet()) return record.sender->entityGet()->nameGet();
  return krStr();
}
}  // namespace

void krCGuiMessageDispatcher::create() {
  if (g_dispatcher) {
    krReport("krCGuiMessageDispatcher::create", "Already created krCGuiMessageDispatcher.\n");
    delete g_dispatcher;
  }
  g_dispatcher = new krCGuiMessageDispatcher();
}

krCGuiMessageDispatcher* krCGuiMessageDispatcher::instanceGet() {
  if (!g_dispatcher) krReport("krCGuiMessageDispatcher::instanceGet", "Not created.\n");
  return g_dispatcher;
}

krCGuiMessageDispatcher* krCGuiMessageDispatcher::instanceFind() { return g_dispatcher; }

void krCGuiMessageDispatcher::destroy() {
  if (!g_dispatcher) {
    krReport("krCGuiMessageDispatcher::destroy", "Not created.\n");
    return;
  }
  delete g_dispatcher;
  g_dispatcher = nullptr;
}

// For the four own actions the result is true even when the record is missing or nothing could be
// done. The payload is cast unchecked, so a sender of one of these ids must pass a
// krCGuiActionRecord.
bool krCGuiMessageDispatcher::messageDispatch(const krCUniqueId& type, void* payload) {
  const u32 id = type.valueGet();
  const bool ownAction = id == krNIds::closeGui.valueGet() || id == krNIds::loadGui.valueGet() ||
                         id == krNIds::loadGuiTut.valueGet() || id == krNIds::launchBrowser.valueGet();
  if (!ownAction) return krIMessageDispatcher::messageDispatch(type, payload);
  if (!payload) {
    krReport("krCGuiMessageDispatcher::messageDispatch", "A GUI action without its record.\n");
    return true;
  }
  const auto& record = *static_cast<const krCGuiActionRecord*>(payload);
  if (id == krNIds::closeGui.valueGet()) {
    closeGuiMessageHandle(record.argument);
  } else if (id == krNIds::loadGui.valueGet()) {
    loadGuiMessageHandle(record);
  } else if (id == krNIds::loadGuiTut.valueGet()) {
    loadGuiMessageHandle(record);
    // Listeners receive a pointer to this local copy, which ends with the call: one that needs the
    // name later must copy it.
    krStr buttonName = SenderNameGet(record);
    krIMessageDispatcher::messageDispatch(krNIds::tutorialButtonPressed, &buttonName);
  } else if (krIHardware* hardware = krIHardware::instanceGet()) {
    hardware->urlOpen(record.argument);
  }
  return true;
}

void krCGuiMessageDispatcher::closeGuiMessageHandle(const krStr& name) {
  krIDisplay* display = krIDisplay::instanceGet();
  krINode* found = display ? display->descendantFind(name) : nullptr;
  if (!found) {
    krReport("krCGuiMessageDispatcher::closeGuiMessageHandle", "Gui %s not found for closing.\n", name.c_str());
    return;
  }
  // Nothing reads the name after this call: its text may live in a button inside the GUI being
  // destroyed.
  found->destroy();
}

void krCGuiMessageDispatcher::loadGuiMessageHandle(const krCGuiActionRecord& record) {
  krINode* parent = nullptr;
  krINode* node = record.sender ? record.sender->entityGet() : nullptr;
  // The climb starts at the button's own entity and takes the nearest one with a GUI component:
  // for a button in a plain panel in a GUI window, the window. A node that is no krCEntity, such
  // as the display root, ends it without a parent.
  while (node) {
    auto* entity = dynamic_cast<krCEntity*>(node);
    if (!entity) break;
    if (entity->guiComponentExists()) {
      parent = entity;
      break;
    }
    node = node->parentGet();
  }
  if (!parent) {
    krReport("krCGuiMessageDispatcher::loadGuiMessageHandle",
             "Parent Gui not found for adding new child gui %s from button %s.\n", record.argument.c_str(),
             SenderNameGet(record).c_str());
    // A GUI attached to nothing would never be drawn or freed while its
    // listeners stay registered: it goes under the application's root instead.
    parent = TopLevelParentGet();
    if (!parent) {
      krReport("krCGuiMessageDispatcher::loadGuiMessageHandle", "No display to add gui %s to.\n",
               record.argument.c_str());
      return;
    }
  }
  krIGuiComponent::guiCreateFromFile(krCResourceName(record.argument, kDataFile), parent, true);
}
