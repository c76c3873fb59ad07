/*
 * Holds a table of named requirements, each met or unmet, and announces when none is left unmet.
 * The Add, Met and Clear messages bring a name as payload and end in the matching method here;
 * only a Met goes on to check the whole table. A name has to be added before it can be met or
 * cleared, because an unknown one is reported and dropped.
 */
#include "krhogcore/components/krCLevelCompleteCheckerComponent.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

namespace {
const krCUniqueId* const kRequirementMessages[] = {&krNIds::CompletionRequirementAdd, &krNIds::CompletionRequirementMet,
                                                   &krNIds::CompletionRequirementClear};

void hogSend(const krCUniqueId& type) {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(type, krIMessageDispatcher::emptyPayloadGet());
}
}  // namespace

void krCLevelCompleteCheckerComponent::requirementRegister(const krStr& name) {
  // A second Add must not reach the assignment below, which would turn a requirement already met
  // back to unmet.
  if (mRequirements.count(name)) {
    krReport("krCLevelCompleteCheckerComponent::requirementRegister", "Requirement %s already registered.\n",
             name.c_str());
    return;
  }
  mRequirements[name] = false;
}

void krCLevelCompleteCheckerComponent::requirementStatusProcess(const krStr& name, bool met) {
  auto found = mRequirements.find(name);
  if (found == mRequirements.end()) {
    krReport("krCLevelCompleteCheckerComponent::requirementStatusProcess", "Requirement %s not registered.\n",
             name.c_str());
    return;
  }
  if (found->second == met)
    krReport("krCLevelCompleteCheckerComponent::requirementStatusProcess", "Requirement %s already flagged as %scomplete.\n",
             name.c_str(), met ? "" : "not ");
  found->second = met;
  // A repeated "met" checks again, and may announce the completion again.
  if (met) completionSendIfAllMet();
}

void krCLevelCompleteCheckerComponent::requirementClear(const krStr& name) {
  auto found = mRequirements.find(name);
  if (found == mRequirements.end()) {
    krReport("krCLevelCompleteCheckerComponent::requirementClear", "Requirement %s not registered.\n", name.c_str());
    return;
  }
  found->second = false;
}

// A table with no entries passes the loop, so this sends and returns true for it, where allMetGet
// answers false.
bool krCLevelCompleteCheckerComponent::completionSendIfAllMet() {
  for (const auto& requirement : mRequirements)
    if (!requirement.second) return false;
  // Exactly one message goes out: both flags give LevelCompleteWaitingCongrats, neither gives
  // plain LevelComplete.
  if (mWaiting && mCongrats) hogSend(krNIds::LevelCompleteWaitingCongrats);
  else if (mWaiting) hogSend(krNIds::LevelCompleteWaiting);
  else if (mCongrats) hogSend(krNIds::LevelCompleteCongrats);
  else hogSend(krNIds::LevelComplete);
  return true;
}

bool krCLevelCompleteCheckerComponent::levelCompleteSendIfMet() {
  if (!mWaiting) return false;
  // The waiting flag is known to be set here, so this call sends one of the two waiting messages
  // ahead of the LevelComplete below.
  if (!completionSendIfAllMet()) return false;
  hogSend(krNIds::LevelComplete);
  return true;
}

// The test for entries is needed because unmetGet also returns an empty string when nothing is
// registered.
bool krCLevelCompleteCheckerComponent::allMetGet() const { return !mRequirements.empty() && unmetGet().empty(); }

// The map is sorted by name, so the answer is the first unmet one in key order, not in order of
// registration.
krStr krCLevelCompleteCheckerComponent::unmetGet() const {
  for (const auto& requirement : mRequirements)
    if (!requirement.second) return requirement.first;
  return krStr();
}

void krCLevelCompleteCheckerComponent::messagesRegister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kRequirementMessages) dispatcher->listenerRegister(*type, this);
}

void krCLevelCompleteCheckerComponent::messagesDeregister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kRequirementMessages) dispatcher->listenerDeregister(*type, this);
}

// Add and Met belong to this checker alone; a Clear is heard by others too.
bool krCLevelCompleteCheckerComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (!payload) return false;
  // The cast is unchecked: a sender of these three types has to pass a krStr.
  const krStr& name = *static_cast<const krStr*>(payload);
  if (type == krNIds::CompletionRequirementAdd) {
    requirementRegister(name);
    return true;
  }
  if (type == krNIds::CompletionRequirementMet) {
    requirementStatusProcess(name, true);
    return true;
  }
  if (type == krNIds::CompletionRequirementClear) requirementClear(name);
  return false;
}
