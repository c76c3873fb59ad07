// The node's saved state: a nest of blocks matched by name header, values
// each closed by a comma, no quoting and no whitespace.
#include <cstdio>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krINode.h"
#include "krcore/krNDataNumbers.h"

namespace {

// The text before the first comma, removed from the front with its comma.
krStr valueTake(krStr& text, bool reportMissingComma) {
  const size_t comma = text.find(',');
  if (comma == krStr::npos) {
    if (reportMissingComma) krReport("krINode::valueLoad", "Expected to find a ',' in the saved data.\n");
    krStr value = text;
    text.clear();
    return value;
  }
  krStr value(text.c_str(), comma);
  text.erase(0, comma + 1);
  return value;
}

}  // namespace

krStr krINode::saveHeaderGet() const {
  char header[16];
  std::snprintf(header, sizeof header, "%08x{", krCUniqueId::hashGet(mName));
  return krStr(header);
}

void krINode::treeSave(krStr& text) {
  text += saveHeaderGet();
  stateSaveDo(text);
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (mChildren[i]) mChildren[i]->treeSave(text);
  text += "}";
}

void krINode::treeLoad(krStr& text) {
  krStr block = myLoadStringGet(text);
  stateLoadDo(block);
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (mChildren[i]) mChildren[i]->treeLoad(block);
  stateLoadCompleteDo();
}

namespace {

// A child block's header: eight lower-case hexadecimal digits and "{".
bool HeaderAt(const krStr& text, size_t at) {
  if (at + 9 > text.size() || text[at + 8] != '{') return false;
  for (size_t i = at; i < at + 8; ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
  return true;
}

}  // namespace

// A walk without recursion, so that any depth of nesting is only counted.
bool krINode::treeStateParses(const krStr& text) const {
  const krStr header = saveHeaderGet();
  if (text.compare(0, header.size(), header) != 0) return false;
  size_t depth = 1;
  for (size_t at = header.size(); at < text.size();) {
    if (text[at] == '}') {
      ++at;
      if (--depth == 0) return at == text.size();
    } else if (HeaderAt(text, at)) {
      at += 9;
      ++depth;
    } else {
      // A value: anything but the block marks, up to its comma.
      while (at < text.size() && text[at] != ',' && text[at] != '{' && text[at] != '}') ++at;
      if (at == text.size() || text[at] != ',') return false;
      ++at;
    }
  }
  return false;
}

krStr krINode::myLoadStringGet(krStr& text) {
  const krStr header = saveHeaderGet();
  const size_t start = text.find(header);
  if (start == krStr::npos) {
    krReport("krINode::myLoadStringGet", "No saved data for entity %s exists.\n", mName.c_str());
    return text;
  }
  const size_t contentStart = start + header.size();
  s32 depth = 1;
  size_t at = contentStart;
  for (; at < text.size(); ++at) {
    if (text[at] == '{') ++depth;
    else if (text[at] == '}' && --depth == 0) break;
  }
  if (depth != 0) {
    krReport("krINode::myLoadStringGet", "Failed to match '{' with '}' in saved data.\n");
    krStr content(text.c_str() + contentStart, text.size() - contentStart);
    text.erase(start);
    return content;
  }
  krStr content(text.c_str() + contentStart, at - contentStart);
  text.erase(start, at + 1 - start);
  return content;
}

void krINode::s32Save(krStr& text, s32 value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d,", value);
  text += digits;
}

void krINode::boolSave(krStr& text, bool value) { text += value ? "1," : "0,"; }

void krINode::strSave(krStr& text, const krStr& value) {
  text += value;
  text += ",";
}

void krINode::pointSave(krStr& text, const krPoint& value) {
  s32Save(text, value.x);
  s32Save(text, value.y);
}

s32 krINode::s32Load(krStr& text) { return valueTake(text, true).s32Get(); }
bool krINode::boolLoad(krStr& text) { return valueTake(text, true) == "1"; }
krStr krINode::strLoad(krStr& text) { return valueTake(text, true); }

krPoint krINode::pointFromStr(krStr& text) {
  const s32 x = valueTake(text, false).s32Get();
  const s32 y = valueTake(text, false).s32Get();
  return krPoint(x, y);
}

s32 krINode::s32LoadWithin(krStr& text, s32 low, s32 high, const krStr& where, const krStr& key) {
  return krNDataNumbers::boundedGet("krINode::s32Load", valueTake(text, true), low, high, where, key);
}

krPoint krINode::pointFromStrWithin(krStr& text, const krPoint& low, const krPoint& high, const krStr& where,
                                    const krStr& key) {
  const s32 x = krNDataNumbers::boundedGet("krINode::pointFromStr", valueTake(text, false), low.x, high.x, where,
                                           key + " x");
  const s32 y = krNDataNumbers::boundedGet("krINode::pointFromStr", valueTake(text, false), low.y, high.y, where,
                                           key + " y");
  return krPoint(x, y);
}
