#include "krappcore/gui/krCNotificationsGui.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/gui/krNGuiPresentation.h"
#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

namespace {
krCNotificationsGui* g_notifications = nullptr;
constexpr u32 kDataFile = 0;
}  // namespace

krCNotificationsGui::~krCNotificationsGui() {
  // The instance goes with its entity (the display root's children are
  // destroyed at shut-down): a later instanceGet must not reach freed memory.
  if (g_notifications == this) g_notifications = nullptr;
}

void krCNotificationsGui::create() {
  krCEntity* root = krIGuiComponent::guiCreateFromFile(
      krCResourceName(krStr("gui/notificationsGui/notificationsGui.txt"), kDataFile), nullptr, true);
  if (!root) return;  // the reader has reported it; there is nothing to hang up
  g_notifications = dynamic_cast<krCNotificationsGui*>(root->componentGet(krNIds::krCNotificationsGui));
  if (!g_notifications)
    krReport("krCNotificationsGui::create", "Expect to find a krCNotificationsGui after loading notificationsGui.txt\n");
  if (krIDisplay* display = krIDisplay::instanceGet())
    display->childAdd(root);
  else
    delete root;
}

krCNotificationsGui* krCNotificationsGui::instanceGet() {
  if (!g_notifications) krReport("krCNotificationsGui::instanceGet", "Not created.\n");
  return g_notifications;
}

krCNotificationsGui* krCNotificationsGui::instanceFind() { return g_notifications; }

// A text posted again while its panel is up is told again: the panel stays
// its whole time from now, and one on its way up comes back down from where
// it is. A text already waiting is shown once.
void krCNotificationsGui::notificationAdd(const krStr& text) {
  if (mShowing && mShownText == text) {
    shownTimeRestart();
    return;
  }
  if (messageIsUniqueGet(text)) mQueue.push_back(text);
}

void krCNotificationsGui::shownTimeRestart() {
  if (mElapsedMs < kSlideMs) return;  // still coming down: its whole time is ahead
  if (mElapsedMs <= kSlideMs + kShowMs) {
    mElapsedMs = kSlideMs;
    return;
  }
  // On its way up: the same place on the way down.
  mElapsedMs = kSlideMs + kShowMs + kSlideMs - mElapsedMs;
}

bool krCNotificationsGui::messageIsUniqueGet(const krStr& text) {
  if (mShowing) {
    textEntityGet("krCNotificationsGui::messageIsUniqueGet");
    if (mShownText == text) return false;
  }
  for (const krStr& queued : mQueue)
    if (queued == text) return false;
  return true;
}

krCEntity* krCNotificationsGui::textEntityGet(const char* method) {
  krCEntity* text = entityGet()->entityFind(krStr("NotificationsGuiText"));
  if (!krNGuiPresentation::textSpriteExists(text)) {
    krNDebugReport::assertWrite(method, __FILE__, __LINE__,
                                "Expected krCNotificationsGui to have a text box called 'NotificationsGuiText'.\n");
    return nullptr;
  }
  return text;
}

void krCNotificationsGui::update(s32 dtMs) {
  // The panel draws beneath the screen fade: while a fade runs or covers the
  // screen, a text is neither put up nor counted down, so that one posted as
  // a scene changes (a save that failed as a new game starts) is seen for its
  // whole time once the next scene has faded in.
  if (!krCScreenFade::screenClearGet()) return;
  if (mShowing) {
    mElapsedMs += dtMs;
    const s32 y = static_cast<s32>(mSlideGraph.valueGet(mElapsedMs));
    entityGet()->posXYSet(0, y);
    if (mElapsedMs >= kSlideMs + kShowMs + kSlideMs) {
      mShowing = false;
      mElapsedMs = 0;
    }
    return;
  }
  if (mQueue.empty()) return;
  // Without a text sprite the panel still slides, showing no text.
  if (krCEntity* text = textEntityGet("krCNotificationsGui::update")) krNGuiPresentation::textSet(text, mQueue.front());
  mShownText = mQueue.front();
  mQueue.pop_front();
  mShowing = true;
  mElapsedMs = 0;
}

void krCNotificationsGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  slideGraphBuild();
}

void krCNotificationsGui::slideGraphBuild() {
  krCEntity* background = entityGet()->entityFind(krStr("NotificationsGuiBackground"));
  auto* sprite = background ? static_cast<krCSpriteComponent*>(background->componentGet(krNIds::krCSpriteComponent))
                            : nullptr;
  if (!sprite)
    krReport("krCNotificationsGui::slideGraphBuild",
             "Expected krCNotificationsGui to have a sprite called 'NotificationsGuiBackground'.\n");
  const s32 panelHeight = krNGuiPresentation::spriteImageHeightGet(sprite);  // 0 without a panel
  krIDisplay* display = krIDisplay::instanceGet();
  const s32 canvasHeight = display ? display->appCanvasHeightGet() : 0;
  const s32 hidden = -(panelHeight / 2) - canvasHeight / 2;
  const s32 shown = panelHeight / 2 - canvasHeight / 2;
  mSlideGraph = krCGraph<float>();
  mSlideGraph.dataAdd(0, static_cast<float>(hidden));
  mSlideGraph.dataAdd(kSlideMs, static_cast<float>(shown));
  mSlideGraph.dataAdd(kShowMs, static_cast<float>(shown));
  mSlideGraph.dataAdd(kSlideMs, static_cast<float>(hidden));
  entityGet()->posSet(krPoint(0, hidden));
}
