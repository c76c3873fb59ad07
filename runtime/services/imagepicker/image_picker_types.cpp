/*
 * Turns a filter number into the descriptions and patterns a file dialog offers, and a path into a
 * media type number. The two directions share no data: the patterns are written out in a switch,
 * while the types come from a table of endings. Neither function keeps state between calls, so
 * they can be used in any order.
 */
#include "services/imagepicker/image_picker_types.h"

#include "core/text/text.h"
#include "vkt/vkt_image_picker.h"

namespace {

struct TypeByExtension {
  const char* extension;
  s32 type;
};

// The whole table, in the order it is searched.
constexpr TypeByExtension kTypes[] = {
    {".jpg", VKT_IMAGEPICKER_TYPE_JPEG},  {".jpeg", VKT_IMAGEPICKER_TYPE_JPEG}, {".png", VKT_IMAGEPICKER_TYPE_PNG},
    {".bmp", VKT_IMAGEPICKER_TYPE_BMP},   {".gif", VKT_IMAGEPICKER_TYPE_GIF},   {".3gp", VKT_IMAGEPICKER_TYPE_VIDEO},
    {".mp4", VKT_IMAGEPICKER_TYPE_VIDEO}, {".avi", VKT_IMAGEPICKER_TYPE_VIDEO}, {".m4v", VKT_IMAGEPICKER_TYPE_VIDEO},
    {".divx", VKT_IMAGEPICKER_TYPE_VIDEO},
};

const vkt::platform::FileChooserFilter kAll{"All (*.*)", "*.*"};

// The length test guards the subtraction, which would otherwise point before the text. For "a.JPG"
// and ".jpg", n is 5 and m is 4, so the comparison starts at index 1.
bool EndsWithFolded(const char* text, const char* ending) {
  s32 n = vktStrLen(text), m = vktStrLen(ending);
  return n >= m && vktStrICmp(text + n - m, ending) == 0;
}

}  // namespace

bool ImagePickerFilters(s32 filter, std::vector<vkt::platform::FileChooserFilter>* out) {
  out->clear();
  switch (filter) {
    case VKT_IMAGEPICKER_FILTER_ALL:
      break;
    case VKT_IMAGEPICKER_FILTER_JPEG:
      out->push_back({"Jpeg File (*.jpg; *.jpeg)", "*.jpg;*.jpeg"});
      break;
    case VKT_IMAGEPICKER_FILTER_PNG:
      out->push_back({"Portable Network Graphics (*.png)", "*.png"});
      break;
    case VKT_IMAGEPICKER_FILTER_BMP:
      out->push_back({"Bitmap File (*.bmp)", "*.bmp"});
      break;
    case VKT_IMAGEPICKER_FILTER_GIF:
      out->push_back({"Graphics Interface Format (*.gif)", "*.gif"});
      break;
    case VKT_IMAGEPICKER_FILTER_VIDEO:
      // 3GP files are videos of the type table, so the filter shows them too.
      out->push_back({"Video File (*.mp4 *.mpeg *.3gp)", "*.mp4;*.mpeg;*.3gp"});
      break;
    case VKT_IMAGEPICKER_FILTER_IMAGE:
      out->push_back({"Image File (*.jpg *.gif *.png *.bmp)", "*.jpg;*.jpeg;*.gif;*.png;*.bmp"});
      // Returns before kAll is appended, so this filter has one entry.
      return true;
    default:
      // The list was cleared on entry, so an unknown number leaves it empty.
      return false;
  }
  out->push_back(kAll);
  return true;
}

s32 ImagePickerGuessType(const char* path) {
  // Each table entry begins with a dot, so a path without one cannot match.
  if (!path || !vktStrChr(path, '.')) return VKT_IMAGEPICKER_TYPE_OTHER;
  for (const TypeByExtension& entry : kTypes)
    if (EndsWithFolded(path, entry.extension)) return entry.type;
  return VKT_IMAGEPICKER_TYPE_OTHER;
}
