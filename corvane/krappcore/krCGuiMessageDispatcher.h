// The dispatcher through which GUI buttons send their actions and screens
// announce events to each other. It handles four actions itself (open a GUI
// file as a child GUI, the same for the tutorial, close a GUI by name, open a
// web address) and offers every other message to its listeners.
#pragma once

#include "krcore/krIMessageDispatcher.h"
#include "krcore/krStr.h"

class krIComponent;

// The payload of a GUI button's action; it lives in the sending button.
struct krCGuiActionRecord {
  krStr argument;                  // the text after the first blank of the action
  krIComponent* sender = nullptr;  // the sending button component
};

class krCGuiMessageDispatcher : public krIMessageDispatcher {
 public:
  // A second create reports, releases the old dispatcher and replaces it.
  static void create();
  static krCGuiMessageDispatcher* instanceGet();
  // The dispatcher or null, without a report.
  static krCGuiMessageDispatcher* instanceFind();
  static void destroy();

  bool messageDispatch(const krCUniqueId& type, void* payload) override;
  ~krCGuiMessageDispatcher() override = default;

  void closeGuiMessageHandle(const krStr& name);
  void loadGuiMessageHandle(const krCGuiActionRecord& record);

 private:
  krCGuiMessageDispatcher() = default;
};
