// The notifications shown over every screen: short texts, one at a time, on
// a panel that slides down from above the canvas, stays three seconds and
// slides back. Their time passes only while the screen fade leaves the
// screen clear. A text already waiting is not added again; one posted while
// it shows stays its whole time again. One
// instance, built from "gui/notificationsGui/notificationsGui.txt" and hung
// under the display root beside "AppDisplay".
#pragma once

#include <deque>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krCGraph.h"

class krCNotificationsGui : public krIGuiComponent {
 public:
  static constexpr s32 kSlideMs = 200;
  static constexpr s32 kShowMs = 3000;

  explicit krCNotificationsGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCNotificationsGui() override;

  // Builds the GUI under the display root and takes the instance pointer.
  static void create();
  static krCNotificationsGui* instanceGet();
  // The instance, or null without a report (code that may run before the
  // start sequence or after shut-down).
  static krCNotificationsGui* instanceFind();

  // Queues the text, or restarts its time while it shows.
  void notificationAdd(const krStr& text);
  // False when the text is showing or waiting.
  bool messageIsUniqueGet(const krStr& text);

  void update(s32 dtMs) override;
  // The panel's path from hidden (just above the canvas) to shown (its top
  // edge on the canvas's) and back, from the panel's height; puts it at hidden.
  void slideGraphBuild();

  bool showingGet() const { return mShowing; }
  s32 elapsedGet() const { return mElapsedMs; }
  size_t queuedCountGet() const { return mQueue.size(); }
  // The text on the panel now (while showing) and those waiting, in order.
  const krStr& shownTextGet() const { return mShownText; }
  const std::deque<krStr>& queuedTextsGet() const { return mQueue; }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  krCEntity* textEntityGet(const char* method);
  void shownTimeRestart();

  std::deque<krStr> mQueue;
  krCGraph<float> mSlideGraph;
  s32 mElapsedMs = 0;
  bool mShowing = false;
  krStr mShownText;  // what the panel shows, whatever its text sprite can say
};
