// The framework's application services on the in-process runtime with its
// headless window, input, sound and audio (platform_host.h): a fresh ram and
// rom folder per test, the module's static initialisers run once, and the
// framework's reports and log lines captured from the runtime's debug output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_host.h"
#include "krcore/krIMessageDispatcher.h"
#include "krcore/krIMessageListener.h"
#include "platform_host.h"
#include "vkt/vkt_types.h"

namespace apptest {

// Records the names of the messages it is offered on one dispatcher, for the
// names it was given; it handles none (false), so others still see them.
class MessageRecorder : public krIMessageListener {
 public:
  MessageRecorder(krIMessageDispatcher* dispatcher, std::vector<std::string> names, s32 rank = 0);
  ~MessageRecorder() override { messagesDeregister(); }
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  std::vector<std::string> seen;
  std::vector<void*> payloads;

 private:
  krIMessageDispatcher* mDispatcher;
  std::vector<std::string> mNames;
  bool mRegistered = false;
};

class AppFramework : public ::testing::Test {
 protected:
  // Extra kcf text for the runtime.
  virtual std::string Config() { return ""; }
  void SetUp() override;
  void TearDown() override;

  // Everything the framework wrote since the test began, one text.
  static std::string Output();
  static void OutputClear();
  // How many times the text occurs in Output().
  static int OutputCount(const std::string& text);

  // The module's lookups of this extension fail from now on.
  static void ExtensionHide(u32 foldedNameHash);

  std::string Rom(const std::string& name) const { return enginehost::RomFolder() + "/" + name; }
  std::string Ram(const std::string& name) const { return enginehost::RamFolder() + "/" + name; }
  void RomWrite(const std::string& name, const std::string& bytes) const { enginehost::WriteFile(Rom(name), bytes); }
};

}  // namespace apptest
