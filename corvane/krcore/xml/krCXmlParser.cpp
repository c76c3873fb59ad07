/*
 * Puts the XML engine behind the krIXmlParser interface and hands its records out in small wrapper
 * objects. A parse reads the file, counts what its text takes, sizes the shared pools and then
 * builds the tree, in that order, because the tree's records come out of those pools. Node lookups
 * return a wrapper even when there is no record, so callers test holdsElement rather than the
 * pointer.
 */
#include "krcore/xml/krCXmlParser.h"

#include <cstring>
#include <vector>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krIFile.h"

// Equal means the same record and the same index, so a null iterator or one over another node
// counts as different.
bool krCXmlAttribute::_iterImpl::notEqual(const boost::shared_ptr<_iter>& other) {
  auto* them = dynamic_cast<_iterImpl*>(other.get());
  return !them || them->mNode != mNode || them->mAt != mAt;
}

boost::shared_ptr<krIXmlAttribute> krCXmlAttribute::_iterImpl::get() {
  krXmlAttributeRecord* record = mNode && mAt < mNode->attributes.size() ? mNode->attributes[mAt] : nullptr;
  return boost::shared_ptr<krIXmlAttribute>(new krCXmlAttribute(record));
}

bool krCXmlNode::_iterImpl::notEqual(const boost::shared_ptr<_iter>& other) {
  auto* them = dynamic_cast<_iterImpl*>(other.get());
  return !them || them->mNode != mNode || them->mAt != mAt;
}

// Past the last child this gives a wrapper without a record instead of reading beyond the vector.
boost::shared_ptr<krIXmlNode> krCXmlNode::_iterImpl::get() {
  krXmlNodeRecord* record = mNode && mAt < mNode->children.size() ? mNode->children[mAt] : nullptr;
  return boost::shared_ptr<krIXmlNode>(new krCXmlNode(record));
}

boost::shared_ptr<krIXmlAttribute::_iter> krCXmlNode::attributesBegin() {
  return boost::shared_ptr<krIXmlAttribute::_iter>(new krCXmlAttribute::_iterImpl(mRecord, 0));
}
boost::shared_ptr<krIXmlAttribute::_iter> krCXmlNode::attributesEnd() {
  // Without a record, begin and end are both (null, 0), so a loop over an empty wrapper runs zero
  // times.
  return boost::shared_ptr<krIXmlAttribute::_iter>(
      new krCXmlAttribute::_iterImpl(mRecord, mRecord ? mRecord->attributes.size() : 0));
}
boost::shared_ptr<krIXmlNode::_iter> krCXmlNode::childrenBegin() {
  return boost::shared_ptr<_iter>(new _iterImpl(mRecord, 0));
}
boost::shared_ptr<krIXmlNode::_iter> krCXmlNode::childrenEnd() {
  return boost::shared_ptr<_iter>(new _iterImpl(mRecord, mRecord ? mRecord->children.size() : 0));
}

boost::shared_ptr<krIXmlParser> krIXmlParser::create() { return boost::shared_ptr<krIXmlParser>(new krCXmlParser()); }

s32 krIXmlParser::poolsPrepare(const krCResourceName& name, const char* text, s32 length) {
  krXmlPoolNeeds needs = krXmlParser::needsCount(text, length);
  if (needs.segments > kXmlMaxSegments) {
    krReport("krIXmlParser::preParse", "%s has more than %d segments.\n", name.pathGet().c_str(), kXmlMaxSegments);
    krXmlParser::poolsReset();
    return kXmlOutOfPool;
  }
  if (!krXmlParser::poolsSize(needs)) {
    krReport("krIXmlParser::preParse", "No memory for the pools of %s.\n", name.pathGet().c_str());
    return kXmlNoPools;
  }
  return kXmlParsed;
}

namespace {

// Reads the file into the engine's reader; reports what keeps it from being parsed.
s32 DocumentRead(krXmlParser& engine, const krCResourceName& name) {
  s32 read = engine.fileRead(name);
  if (read == kXmlCannotOpen) krError("krIXmlParser::preParse", "Failed to open xml file.");
  if (read == kXmlOutOfPool)
    krReport("krIXmlParser::preParse", "%s is larger than %d bytes.\n", name.pathGet().c_str(), kXmlMaxFileBytes);
  return read;
}

}  // namespace

// The engine and its text last only for this call; the pool capacities are what remains. A parse
// sizes the pools itself, so it does not depend on this having run.
void krIXmlParser::preParse(const krCResourceName& name) {
  krXmlParser engine;
  if (DocumentRead(engine, name) == kXmlParsed)
    poolsPrepare(name, engine.readerGet()->bufferGet(), engine.readerGet()->lengthGet());
}
void krIXmlParser::poolsReset() { krXmlParser::poolsReset(); }
void krIXmlParser::poolsRelease() { krXmlParser::poolsRelease(); }

// The pre-pass and the parse share one reading of the file.
s32 krCXmlParser::parse(const krCResourceName& name) {
  s32 read = DocumentRead(mEngine, name);
  if (read != kXmlParsed) return read;
  // The reader's own buffer and length are passed because the engine compares both with the
  // counted text and, when they match, reuses the segments already cut.
  s32 prepared = poolsPrepare(name, mEngine.readerGet()->bufferGet(), mEngine.readerGet()->lengthGet());
  // Too many segments must stop here, since pools left from an earlier document would let the
  // engine start on the text. After kXmlNoPools the pools are released, so the engine's parse
  // clears its root and returns that code itself.
  if (prepared == kXmlOutOfPool) return prepared;
  return mEngine.parse();
}

boost::shared_ptr<krIXmlNode> krCXmlParser::rootGet() {
  return boost::shared_ptr<krIXmlNode>(new krCXmlNode(mEngine.rootGet()));
}

namespace {

// Each node before its children, the children in document order. The walk
// keeps its own list of nodes still to visit rather than recursing: a
// document may nest as deep as its segments allow, far deeper than the
// module's stack would take one call per level.
krXmlNodeRecord* DepthFirstFind(krXmlNodeRecord* start, const char* name) {
  const size_t length = std::strlen(name);
  std::vector<krXmlNodeRecord*> pending{start};
  while (!pending.empty()) {
    krXmlNodeRecord* node = pending.back();
    pending.pop_back();
    if (node->name.size() == length && std::memcmp(node->name.data(), name, length) == 0) return node;
    // Added in reverse so that the first child is popped next: for children b and c, c goes in
    // before b, and b's whole subtree is visited before c.
    pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
  }
  return nullptr;
}

}  // namespace

boost::shared_ptr<krIXmlNode> krCXmlParser::nodeFind(boost::shared_ptr<krIXmlNode> start, const char* name) {
  auto* from = dynamic_cast<krCXmlNode*>(start.get());
  // A node from a failed find holds no record, so passing it as start searches again from the
  // root.
  krXmlNodeRecord* record = from && from->recordGet() ? from->recordGet() : mEngine.rootGet();
  krXmlNodeRecord* found = record && name ? DepthFirstFind(record, name) : nullptr;
  return boost::shared_ptr<krIXmlNode>(new krCXmlNode(found));
}
