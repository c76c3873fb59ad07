// The image picker's tables: the dialog's filters and the media type of a
// file by its extension.
#pragma once

#include <vector>

#include "platform/file_chooser.h"
#include "vkt/vkt_types.h"

// The description and pattern pairs of a filter (0-6); false for other numbers.
bool ImagePickerFilters(s32 filter, std::vector<vkt::platform::FileChooserFilter>* out);

// The media type (vktImagePickerMediaType) of a path by its ending, case-insensitive.
s32 ImagePickerGuessType(const char* path);
