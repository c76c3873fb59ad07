#include "krcore/xml/krXmlParser.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krIFile.h"

namespace {

// A pool hands out its entries in order and never its last one, so a pool of
// capacity N serves N - 1 entries until it is reset.
template <typename Entry>
struct Pool {
  Entry* entries = nullptr;
  s32 capacity = 0;
  s32 next = 0;

  Entry* take() {
    if (next >= capacity - 1) return nullptr;
    return &entries[next++];
  }
  bool create(s32 count) {
    entries = new (std::nothrow) Entry[static_cast<size_t>(count)];
    capacity = entries ? count : 0;
    next = 0;
    return entries != nullptr;
  }
  void release() {
    delete[] entries;
    entries = nullptr;
    capacity = 0;
    next = 0;
  }
};

// The segments the last count cut, kept for the parse of the same text.
std::vector<krXmlSegment> g_countedSegments;
const char* g_countedText = nullptr;
s32 g_countedLength = -1;

Pool<krXmlNodeRecord> g_nodes;
Pool<krXmlSegment> g_segments;
Pool<krXmlAttributeRecord> g_attributes;

constexpr s32 kPoolStep = 1024;
constexpr s32 kAttributesPerNode = 8;

s32 RoundUp(s32 count) { return (count + kPoolStep - 1) / kPoolStep * kPoolStep; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool EndsName(char c) { return IsSpace(c) || c == '>' || c == '='; }

krXmlNodeRecord* NodeTake() {
  krXmlNodeRecord* node = g_nodes.take();
  if (!node) {
    krReport("krXmlParser::AllocNode", "Error: Ran out of nodes, allocate more");
    return nullptr;
  }
  node->name.clear();
  node->value.clear();
  node->hasValue = false;
  node->parent = nullptr;
  node->attributes.clear();
  node->children.clear();
  return node;
}

krXmlAttributeRecord* AttributeTake() {
  krXmlAttributeRecord* attribute = g_attributes.take();
  if (!attribute) {
    krReport("krXmlParser::AllocAttribute", "Error: Ran out of attributes, allocate more");
    return nullptr;
  }
  attribute->name.clear();
  attribute->value.clear();
  return attribute;
}

// The next segment from *at: a tag from "<" to ">" or a text up to the next
// "<". False when none is left (one without its end is dropped).
bool SegmentNext(const char* text, s32 length, s32* at, krXmlSegment* segment) {
  s32 start = *at;
  while (start < length && IsSpace(text[start])) ++start;
  if (start >= length) {
    *at = length;
    return false;
  }
  const char* end = static_cast<const char*>(
      std::memchr(text + start, text[start] == '<' ? '>' : '<', static_cast<size_t>(length - start)));
  if (!end) {
    *at = length;
    return false;
  }
  s32 stop = static_cast<s32>(end - text) + (text[start] == '<' ? 1 : 0);
  segment->start = start;
  segment->length = stop - start;
  *at = stop;
  return true;
}

// A name from at: blanks and line ends skipped, then up to a blank, a line
// end, ">" or "=" (its first byte taken whatever it is), within [at, end).
// The name's first byte and length; the length is 0 when there is none.
s32 NameRead(const char* text, s32* at, s32 end, s32* length) {
  s32 p = *at;
  while (p < end && IsSpace(text[p])) ++p;
  s32 start = p;
  if (p < end) ++p;
  while (p < end && !EndsName(text[p])) ++p;
  *at = p;
  *length = p - start;
  return start;
}

}  // namespace

bool krCXmlFileReader::allocate(s32 size) {
  if (!mBuffer || mCapacity < size) {
    release();
    mBuffer = new (std::nothrow) char[static_cast<size_t>(size) + 1];
    if (!mBuffer) return false;
    mCapacity = size;
  }
  mBuffer[size] = '\0';
  mLength = size;
  return true;
}

void krCXmlFileReader::release() {
  delete[] mBuffer;
  mBuffer = nullptr;
  mLength = 0;
  mCapacity = 0;
}

void krCXmlFileReader::prepare() {
  if (!mBuffer) return;
  char* text = mBuffer;
  // Most documents hold neither: only the zero byte ends them.
  if (!std::memchr(text, '\\', static_cast<size_t>(mLength)) && std::string_view(text, static_cast<size_t>(mLength)).find("<!--") == std::string_view::npos) {
    mLength = static_cast<s32>(std::strlen(text));
    return;
  }
  s32 out = 0;
  s32 at = 0;
  // In place: the prepared text is never longer than the original. Runs of
  // plain bytes move as blocks; only "<" and "\\" need a look.
  while (at < mLength) {
    s32 run = at;
    while (run < mLength && text[run] != '<' && text[run] != '\\') ++run;
    if (run > at) {
      if (out != at) std::memmove(text + out, text + at, static_cast<size_t>(run - at));
      out += run - at;
      at = run;
      if (at >= mLength) break;
    }
    if (text[at] == '<' && mLength - at > 7 && std::memcmp(text + at + 1, "!--", 3) == 0) {
      s32 close = -1;
      for (s32 p = at + 4; p + 3 <= mLength; ++p)
        if (text[p] == '-' && std::memcmp(text + p, "-->", 3) == 0) {
          close = p;
          break;
        }
      if (close < 0) break;  // an unclosed comment drops the rest
      at = close + 3;
      continue;
    }
    if (text[at] == '\\' && at + 1 < mLength && text[at + 1] == 'n') {
      text[out++] = '\n';
      at += 2;
      continue;
    }
    text[out++] = text[at++];
  }
  text[out] = '\0';
  mLength = static_cast<s32>(std::strlen(text));
}

krXmlPoolNeeds krXmlParser::needsCount(const char* text, s32 length) {
  krXmlPoolNeeds needs;
  krXmlSegment segment;
  g_countedSegments.clear();
  g_countedText = text;
  g_countedLength = length;
  for (s32 at = 0; SegmentNext(text, length, &at, &segment);) {
    g_countedSegments.push_back(segment);
    ++needs.segments;
    if (text[segment.start] == '<') {
      ++needs.tags;
      if (segment.length > 1 && text[segment.start + 1] != '/') ++needs.openingTags;
    }
  }
  needs.quotes = static_cast<s32>(std::count(text, text + length, '"'));
  return needs;
}

bool krXmlParser::poolsSize(const krXmlPoolNeeds& needs) {
  if (needs.segments > kXmlMaxSegments) return false;
  if (needs.tags > 0) {
    // Never below N, N and 8N for the document's N tags; every pool also holds
    // what this parse takes (the root node beside the opening tags, a marker
    // per segment, an attribute per pair of quotes) and the entry it never serves.
    s32 n = RoundUp(needs.tags);
    s32 nodes = std::max(n, RoundUp(needs.openingTags + 2));
    s32 segments = std::max(n, RoundUp(needs.segments + 1));
    s32 attributes = std::max(kAttributesPerNode * n, RoundUp(needs.quotes / 2 + 1));
    if (nodes > g_nodes.capacity || segments > g_segments.capacity || attributes > g_attributes.capacity) {
      nodes = std::max(nodes, g_nodes.capacity);
      segments = std::max(segments, g_segments.capacity);
      attributes = std::max(attributes, g_attributes.capacity);
      poolsRelease();
      if (!g_nodes.create(nodes) || !g_segments.create(segments) || !g_attributes.create(attributes)) {
        poolsRelease();
        return false;
      }
    }
  }
  poolsReset();
  return true;
}

void krXmlParser::poolsReset() {
  g_nodes.next = 0;
  g_segments.next = 0;
  g_attributes.next = 0;
}

void krXmlParser::poolsRelease() {
  std::vector<krXmlSegment>().swap(g_countedSegments);
  g_countedText = nullptr;
  g_nodes.release();
  g_segments.release();
  g_attributes.release();
}

s32 krXmlParser::nodeCapacityGet() { return g_nodes.capacity; }
s32 krXmlParser::segmentCapacityGet() { return g_segments.capacity; }
s32 krXmlParser::attributeCapacityGet() { return g_attributes.capacity; }

krXmlParser::krXmlParser() = default;

s32 krXmlParser::fileRead(const krCResourceName& name) {
  s32 size = krIFile::sizeGet(name);
  boost::shared_ptr<krIFile> file = krIFile::create();
  if (size < 0 || !file->open(name, krIFile::kModeRead)) return kXmlCannotOpen;
  if (size > kXmlMaxFileBytes) return kXmlOutOfPool;
  if (!mReader) mReader = new krCXmlFileReader();
  if (!mReader->allocate(size)) return kXmlOutOfPool;
  if (size > 0 && !file->read(mReader->bufferGet(), static_cast<u32>(size))) mReader->bufferGet()[0] = '\0';
  mReader->prepare();
  return kXmlParsed;
}

s32 krXmlParser::fileParse(const krCResourceName& name) {
  s32 read = fileRead(name);
  return read != kXmlParsed ? read : parse();
}

s32 krXmlParser::parse() {
  mRoot = nullptr;
  if (!mReader) return kXmlCannotOpen;
  if (!g_nodes.entries || !g_segments.entries || !g_attributes.entries) {
    krReport("krXmlParser::Parse", "Error:: Xml node and tag pools not setup, call CKvGameXmlParser::Init()");
    return kXmlNoPools;
  }
  const char* text = mReader->bufferGet();
  s32 length = mReader->lengthGet();
  s32 at = 0;
  // The declaration and anything before it are passed over.
  if (std::strstr(text, "<?xml"))
    if (const char* end = std::strstr(text, "?>")) at = static_cast<s32>(end - text) + 2;

  mRoot = NodeTake();
  if (!mRoot) return kXmlOutOfPool;
  mRoot->name = ".";

  mSegments = g_segments.entries + g_segments.next;
  mSegmentCount = 0;
  auto mark = [this](const krXmlSegment& segment) {
    krXmlSegment* marker = g_segments.take();
    if (!marker) {
      krReport("krXmlParser::AllocTag", "Error: Ran out of tag markers, allocate more");
      return false;
    }
    *marker = segment;
    ++mSegmentCount;
    return true;
  };
  if (text == g_countedText && length == g_countedLength) {
    // Cut already by the count; the declaration's segments stay out.
    for (const krXmlSegment& segment : g_countedSegments)
      if (segment.start >= at && !mark(segment)) return kXmlOutOfPool;
  } else {
    krXmlSegment segment;
    while (SegmentNext(text, length, &at, &segment))
      if (!mark(segment)) return kXmlOutOfPool;
  }
  g_countedText = nullptr;
  return treeBuild(text);
}

s32 krXmlParser::treeBuild(const char* text) {
  std::vector<krXmlNodeRecord*> open{mRoot};
  for (s32 i = 0; i < mSegmentCount && !open.empty(); ++i) {
    const krXmlSegment& segment = mSegments[i];
    const char* tag = text + segment.start;
    if (tag[0] != '<' || tag[segment.length - 1] != '>') continue;
    s32 tagEnd = segment.start + segment.length - 1;  // the ">"
    krXmlNodeRecord* current = open.back();

    if (segment.length < 2 || tag[1] != '/') {
      s32 at = segment.start + 1, nameLength = 0;
      s32 nameStart = NameRead(text, &at, tagEnd, &nameLength);
      if (nameLength == 0) return kXmlNoName;
      krXmlNodeRecord* node = NodeTake();
      if (!node) return kXmlOutOfPool;
      node->name.assign(text + nameStart, static_cast<size_t>(nameLength));
      if (segment.length > nameLength + 2 && !attributesParse(node, text, at, tagEnd))
        return kXmlOutOfPool;
      node->parent = current;
      current->children.push_back(node);
      if (text[tagEnd - 1] != '/') open.push_back(node);
      // Only the first text straight after the opening tag is the value.
      if (i + 1 < mSegmentCount - 1 && text[mSegments[i + 1].start] != '<') {
        node->value.assign(text + mSegments[i + 1].start, static_cast<size_t>(mSegments[i + 1].length));
        node->hasValue = true;
      }
    } else {
      s32 at = segment.start + 2, nameLength = 0;
      s32 nameStart = NameRead(text, &at, tagEnd, &nameLength);
      if (nameLength == 0) {
        krError("krXmlParser::Parse", "CKvGameXmlParser::Parse - Invalid close tag");
        return kXmlNoName;
      }
      if (current->name.compare(0, static_cast<size_t>(nameLength), text + nameStart, static_cast<size_t>(nameLength)) != 0)
        return kXmlCloseMismatch;
      open.pop_back();
    }
  }
  return kXmlParsed;
}

bool krXmlParser::attributesParse(krXmlNodeRecord* node, const char* text, s32 at, s32 tagEnd) {
  const s32 length = mReader->lengthGet();
  while (at < tagEnd) {
    s32 nameLength = 0;
    s32 nameStart = NameRead(text, &at, tagEnd, &nameLength);
    if (nameLength == 0 || text[nameStart] == '/' || text[nameStart] == '>') return true;
    krXmlAttributeRecord* attribute = AttributeTake();
    if (!attribute) return false;
    attribute->name.assign(text + nameStart, static_cast<size_t>(nameLength));
    ++at;  // the "=" (or whatever stands there)
    // The value: from the next double quote to the next one that does not
    // follow a backslash, searched on through the text.
    const char* quote = at < length ? static_cast<const char*>(std::memchr(text + at, '"', length - at)) : nullptr;
    if (!quote) return true;
    s32 start = static_cast<s32>(quote - text) + 1;
    s32 close = start;
    while (close < length && !(text[close] == '"' && text[close - 1] != '\\')) ++close;
    if (close >= length) return true;
    attribute->value.assign(text + start, static_cast<size_t>(close - start));
    attribute->value.xmlEntitiesReplace();
    attribute->nameHash = krCUniqueId::hashGet(attribute->name);
    bool repeated = false;
    for (const krXmlAttributeRecord* other : node->attributes) repeated = repeated || other->nameHash == attribute->nameHash;
    if (!repeated) node->attributes.push_back(attribute);
    at = close + 2;
  }
  return true;
}
