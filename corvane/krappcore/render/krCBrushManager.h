// The brush manager: the cache of brushes by resource path. Texture pages
// fill it with named areas of one page image; a name no page defines is
// loaded on first use as a brush over the whole image. The first brush cached
// under a key stays; the scene reload empties the cache.
//
// Texture page file: the first line names the page image; every further line
// is "name,x,y,w,h". Fields are taken from the running text (name, x, y and w
// each up to the next comma, h up to the next line feed), so whatever follows
// the last line feed is one more brush.
#pragma once

#include <map>
#include <memory>

#include "krcore/krStr.h"

class krCBrush;
class krCResourceName;

class krCBrushManager {
 public:
  // A second create reports and replaces the manager.
  static void create();
  static krCBrushManager* instanceGet();
  static void destroy();
  virtual ~krCBrushManager();

  // Never empty: a cached brush (whatever hitMap says), else the named image
  // loaded whole, with a hit map when asked.
  std::shared_ptr<krCBrush> brushGet(const krCResourceName& name, bool hitMap);
  // Reads one page; a page with no text or no image name gives no brushes.
  void texturePageLoad(const krCResourceName& name, bool hitMap);
  // Every cached brush released; holders keep theirs.
  void cacheClear() { mCache.clear(); }
  size_t cacheSizeGet() const { return mCache.size(); }

  // A new, uncached brush over the given brush's texture (the numbers are
  // texels of that texture; the brush's own position is not added).
  static std::shared_ptr<krCBrush> areaBrushCreate(const std::shared_ptr<krCBrush>& brush, s32 x, s32 y, s32 width,
                                                   s32 height);

 private:
  krCBrushManager() = default;
  std::shared_ptr<krCBrush> brushLoad(const krCResourceName& name, bool hitMap);

  std::map<krStr, std::shared_ptr<krCBrush>> mCache;
};
