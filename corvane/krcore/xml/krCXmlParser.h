// The parser over the engine, and the wrappers that hand its records out.
#pragma once

#include "krcore/xml/krIXmlParser.h"
#include "krcore/xml/krXmlParser.h"

// Wraps the engine's attribute and node records in interface objects that hold a bare pointer and
// read through it on each call. A wrapper over a null record answers with empty strings, 0 or an
// empty range, so lookups can be chained without a check at each step. Iterators keep a node and
// an index and build a new wrapper on each get.
class krCXmlAttribute : public krIXmlAttribute {
 public:
  explicit krCXmlAttribute(krXmlAttributeRecord* record) : mRecord(record) {}
  krStr nameGet() override { return mRecord ? mRecord->name : krStr(); }
  krStr valueGet() override { return mRecord ? mRecord->value : krStr(); }
  s32 valueS32Get() override { return mRecord ? mRecord->value.s32Get() : 0; }

  class _iterImpl : public krIXmlAttribute::_iter {
   public:
    _iterImpl(krXmlNodeRecord* node, size_t at) : mNode(node), mAt(at) {}
    // No bound is checked here. A loop must compare with the end iterator after each step, because
    // notEqual looks for the exact index and stays true once it has been passed.
    void advance() override { ++mAt; }
    bool notEqual(const boost::shared_ptr<_iter>& other) override;
    boost::shared_ptr<krIXmlAttribute> get() override;
    size_t positionGet() const { return mAt; }

   private:
    krXmlNodeRecord* mNode;
    size_t mAt;
  };

 private:
  krXmlAttributeRecord* mRecord;  // not owned: the pools hold it
};

class krCXmlNode : public krIXmlNode {
 public:
  explicit krCXmlNode(krXmlNodeRecord* record) : mRecord(record) {}
  krStr nameGet() override { return mRecord ? mRecord->name : krStr(); }
  krStr valueGet() override { return mRecord ? mRecord->value : krStr(); }
  boost::shared_ptr<krIXmlAttribute::_iter> attributesBegin() override;
  boost::shared_ptr<krIXmlAttribute::_iter> attributesEnd() override;
  boost::shared_ptr<_iter> childrenBegin() override;
  boost::shared_ptr<_iter> childrenEnd() override;
  bool holdsElement() const override { return mRecord != nullptr; }
  krXmlNodeRecord* recordGet() const { return mRecord; }

  class _iterImpl : public krIXmlNode::_iter {
   public:
    _iterImpl(krXmlNodeRecord* node, size_t at) : mNode(node), mAt(at) {}
    void advance() override { ++mAt; }
    bool notEqual(const boost::shared_ptr<_iter>& other) override;
    boost::shared_ptr<krIXmlNode> get() override;
    size_t positionGet() const { return mAt; }

   private:
    // Null when the iterator came from a node wrapper without a record.
    krXmlNodeRecord* mNode;
    size_t mAt;
  };

 private:
  krXmlNodeRecord* mRecord;  // not owned: the pools hold it
};

class krCXmlParser : public krIXmlParser {
 public:
  s32 parse(const krCResourceName& name) override;
  boost::shared_ptr<krIXmlNode> rootGet() override;
  boost::shared_ptr<krIXmlNode> nodeFind(boost::shared_ptr<krIXmlNode> start, const char* name) override;

 private:
  // Owns the file's text, while the records it builds lie in the module-wide pools and are not
  // freed with it.
  krXmlParser mEngine;
};
