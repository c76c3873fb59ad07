// The framework's XML parser: parse one file, then walk its tree of nodes and
// attributes. Trees live in pools shared by every parser and stay valid only
// until the next parse (of any parser) or until the pools are released.
#pragma once

#include <boost/shared_ptr.hpp>

#include "krcore/krCResourceName.h"
#include "krcore/krStr.h"

class krIXmlAttribute {
 public:
  class _iter {
   public:
    virtual void advance() = 0;
    virtual bool notEqual(const boost::shared_ptr<_iter>& other) = 0;
    virtual boost::shared_ptr<krIXmlAttribute> get() = 0;
    virtual ~_iter() = default;
  };

  virtual krStr nameGet() = 0;
  virtual krStr valueGet() = 0;
  virtual s32 valueS32Get() = 0;
  virtual ~krIXmlAttribute() = default;
};

class krIXmlNode {
 public:
  class _iter {
   public:
    virtual void advance() = 0;
    virtual bool notEqual(const boost::shared_ptr<_iter>& other) = 0;
    virtual boost::shared_ptr<krIXmlNode> get() = 0;
    virtual ~_iter() = default;
  };

  virtual krStr nameGet() = 0;
  virtual krStr valueGet() = 0;
  virtual boost::shared_ptr<krIXmlAttribute::_iter> attributesBegin() = 0;
  virtual boost::shared_ptr<krIXmlAttribute::_iter> attributesEnd() = 0;
  virtual boost::shared_ptr<_iter> childrenBegin() = 0;
  virtual boost::shared_ptr<_iter> childrenEnd() = 0;
  virtual ~krIXmlNode() = default;
  // False for the node nodeFind gives when nothing matched.
  virtual bool holdsElement() const = 0;
};

class krIXmlParser {
 public:
  static boost::shared_ptr<krIXmlParser> create();
  // Sizes the shared pools for the file and resets them.
  static void preParse(const krCResourceName& name);
  static void poolsReset();
  static void poolsRelease();

  // 0 parsed, 2 cannot open, 5 closing tag mismatch, 9 tag without a name,
  // 11 a pool ran out or the file is too large, 12 no pools.
  virtual s32 parse(const krCResourceName& name) { return 0; }
  virtual boost::shared_ptr<krIXmlNode> rootGet() = 0;
  // Depth first from start (the root when it holds no element), start included.
  virtual boost::shared_ptr<krIXmlNode> nodeFind(boost::shared_ptr<krIXmlNode> start, const char* name) = 0;
  virtual ~krIXmlParser() = default;

 protected:
  // Sizes the pools for a prepared text; 0, or the code its parse must give at once.
  static s32 poolsPrepare(const krCResourceName& name, const char* text, s32 length);
};
