// The framework's 32-bit identifier of a name: component types, messages,
// render jobs and entity lookups are keyed by it and ordered by its value.
#pragma once

#include "krcore/krStr.h"

class krCUniqueId {
 public:
  constexpr krCUniqueId() = default;
  explicit krCUniqueId(const krStr& name) : mValue(hashGet(name)) {}
  constexpr krCUniqueId(const krCUniqueId&) = default;
  constexpr krCUniqueId& operator=(const krCUniqueId&) = default;
  virtual ~krCUniqueId() = default;

  constexpr u32 valueGet() const { return mValue; }

  // h = h * 33 + byte from 0, case kept, up to the first zero byte.
  static constexpr u32 hashGet(const char* text) {
    u32 h = 0;
    for (; *text; ++text) h = h * 33u + static_cast<u8>(*text);
    return h;
  }
  static u32 hashGet(const krStr& text) { return hashGet(text.c_str()); }

  friend constexpr bool operator<(const krCUniqueId& a, const krCUniqueId& b) { return a.mValue < b.mValue; }
  friend constexpr bool operator==(const krCUniqueId& a, const krCUniqueId& b) { return a.mValue == b.mValue; }

 private:
  u32 mValue = 0;
};
