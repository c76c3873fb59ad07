// The brush manager: the one place the framework's drawing brushes are kept.
// No brush kinds exist yet; the singleton is made and ended with the renderer.
#pragma once

class krCBrushManager {
 public:
  // A second create reports and replaces the manager.
  static void create();
  static krCBrushManager* instanceGet();
  static void destroy();
  virtual ~krCBrushManager() = default;

 private:
  krCBrushManager() = default;
};
