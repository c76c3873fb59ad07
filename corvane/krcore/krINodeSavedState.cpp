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
    if (reportMissingComma) krError("krINode::valueLoad", "Expected to find a ',' in the saved data.\n");
    krStr value = text;
    text.clear();
    return value;
  }
  krStr value(text.c_str(), comma);
  text.erase(0, comma + 1);
  return value;
}

// Where the block opened by the header starts among the blocks at the top of
// the text (a child's among its parent's children, not one nested deeper in
// another node's block); npos when none is.
size_t BlockFind(const krStr& text, const krStr& header) {
  size_t depth = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '}') {
      if (depth > 0) --depth;
    } else if (text[at] == '{') {
      const size_t start = at + 1 - header.size();
      if (depth == 0 && at + 1 >= header.size() && text.compare(start, header.size(), header) == 0 &&
          (start == 0 || text[start - 1] == ',' || text[start - 1] == '{' || text[start - 1] == '}'))
        return start;
      ++depth;
    }
  }
  return krStr::npos;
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

// A node the text holds no block for keeps the state it was built with:
// values read from the front of its parent's rest would be another node's.
void krINode::treeLoad(krStr& text) {
  if (BlockFind(text, saveHeaderGet()) == krStr::npos) {
    krError("krINode::myLoadStringGet", "No saved data for entity %s exists.\n", mName.c_str());
    return;
  }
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

namespace {

// One block of a text that parses: how many values of its own it holds,
// and where each of its children's blocks lies.
struct BlockShape {
  size_t values = 0;
  std::vector<std::pair<size_t, size_t>> children;  // [start, end) of each child block
};

// The block at [start, end) of a text that parses, taken apart one level.
BlockShape ShapeGet(const krStr& text, size_t start, size_t end) {
  BlockShape shape;
  size_t at = start + 9;
  const size_t close = end - 1;
  while (at < close && !HeaderAt(text, at)) {
    at = text.find(',', at) + 1;
    ++shape.values;
  }
  while (at < close) {
    // A child block: its header, then up to the brace that closes it. Values
    // hold no braces and a text that parses holds no values after a child.
    const size_t begin = at;
    size_t depth = 0;
    for (; at < close; ++at) {
      if (text[at] == '{') ++depth;
      else if (text[at] == '}' && --depth == 0) break;
    }
    shape.children.emplace_back(begin, ++at);
  }
  return shape;
}

// The node's built block says what a node of its kind stores: nothing but
// visible flags in it and all below (a dialogue, a hit area) may be missing
// from a stored text and keep what it was built with.
bool PresentationOnly(const krStr& built, size_t start, size_t end) {
  const BlockShape shape = ShapeGet(built, start, end);
  if (shape.values > 1) return false;
  for (const auto& child : shape.children)
    if (!PresentationOnly(built, child.first, child.second)) return false;
  return true;
}

}  // namespace

// The built node, its built block and its stored block side by side: each
// child takes the first stored child block of its header not yet taken, as
// treeLoad does.
bool krINode::blockFits(const krStr& built, size_t builtStart, size_t builtEnd, const krStr& stored, size_t storedStart,
                        size_t storedEnd, krStr& why) const {
  const BlockShape own = ShapeGet(built, builtStart, builtEnd);
  const BlockShape kept = ShapeGet(stored, storedStart, storedEnd);
  if (own.values != kept.values) {
    why = "the block of " + (mName.empty() ? krStr("a node") : mName) + " holds " + krStr::s32ToStr(s32(kept.values)) +
          (kept.values == 1 ? " value" : " values") + ", not " + krStr::s32ToStr(s32(own.values));
    return false;
  }
  std::vector<bool> taken(kept.children.size(), false);
  size_t next = 0;
  for (const krINode* child : mChildren) {
    if (!child || next == own.children.size()) continue;
    const auto& ownChild = own.children[next++];
    const krStr header(built.c_str() + ownChild.first, 9);
    size_t match = 0;
    while (match < kept.children.size() &&
           (taken[match] || stored.compare(kept.children[match].first, 9, header) != 0))
      ++match;
    if (match == kept.children.size()) {
      if (PresentationOnly(built, ownChild.first, ownChild.second)) continue;
      why = "no block for " + (child->mName.empty() ? krStr("a node") : child->mName);
      return false;
    }
    taken[match] = true;
    if (!child->blockFits(built, ownChild.first, ownChild.second, stored, kept.children[match].first,
                          kept.children[match].second, why))
      return false;
  }
  return true;
}

bool krINode::treeStateFits(const krStr& text, krStr& why) {
  if (!treeStateParses(text)) {
    why = "does not parse";
    return false;
  }
  krStr built;
  treeSave(built);
  return blockFits(built, 0, built.size(), text, 0, text.size(), why);
}

krStr krINode::myLoadStringGet(krStr& text) {
  const krStr header = saveHeaderGet();
  const size_t start = BlockFind(text, header);
  if (start == krStr::npos) {
    krError("krINode::myLoadStringGet", "No saved data for entity %s exists.\n", mName.c_str());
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
    krError("krINode::myLoadStringGet", "Failed to match '{' with '}' in saved data.\n");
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
