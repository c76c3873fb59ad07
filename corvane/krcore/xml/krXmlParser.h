// The XML engine: the whole file in memory, cut into segments, and a tree of
// nodes and attributes taken from three module-wide pools (nodes, segment
// markers, attributes) shared by every parser. A tree lives until the next
// parse of any parser resets the pools.
#pragma once

#include <vector>

#include "krcore/krCResourceName.h"
#include "krcore/krStr.h"

struct krXmlAttributeRecord {
  krStr name;
  krStr value;
  u32 nameHash = 0;  // identifier hash of the name: repeated names are dropped by it
};

struct krXmlNodeRecord {
  krStr name;
  krStr value;
  bool hasValue = false;
  krXmlNodeRecord* parent = nullptr;
  std::vector<krXmlAttributeRecord*> attributes;  // document order
  std::vector<krXmlNodeRecord*> children;         // document order
};

struct krXmlSegment {
  s32 start;
  s32 length;
};

// Result codes of a parse.
enum krXmlResult : s32 {
  kXmlParsed = 0,
  kXmlCannotOpen = 2,
  kXmlCloseMismatch = 5,
  kXmlNoName = 9,
  kXmlOutOfPool = 11,  // a pool ran out, or the file is over the limits below
  kXmlNoPools = 12,
};

// What a document may hold; larger files are refused before anything is sized.
constexpr s32 kXmlMaxFileBytes = 2 * 1024 * 1024;
constexpr s32 kXmlMaxSegments = 32768;

// The text of one file, read whole and prepared.
class krCXmlFileReader {
 public:
  virtual ~krCXmlFileReader() { release(); }
  // Room for size bytes and a zero; the buffer is kept for the next file.
  bool allocate(s32 size);
  // Comments dropped, backslash-n turned into a line feed, the text ended at
  // its first zero byte.
  void prepare();
  virtual void release();

  char* bufferGet() { return mBuffer; }
  s32 lengthGet() const { return mLength; }

 private:
  char* mBuffer = nullptr;
  s32 mLength = 0;
  s32 mCapacity = 0;
};

// What a document takes from the pools.
struct krXmlPoolNeeds {
  s32 segments = 0;
  s32 openingTags = 0;
  s32 quotes = 0;
  s32 tags = 0;  // spans from "<" to ">"
};

class krXmlParser {
 public:
  krXmlParser();
  virtual ~krXmlParser() { delete mReader; }

  // Reads and parses the file into the pools; a result code.
  s32 fileParse(const krCResourceName& name);
  // Reads and prepares the file into the engine's reader; a result code.
  s32 fileRead(const krCResourceName& name);
  // Parses what fileRead left in the reader.
  s32 parse();
  krCXmlFileReader* readerGet() { return mReader; }
  krXmlNodeRecord* rootGet() const { return mRoot; }

  // Counts what parsing the prepared text takes.
  static krXmlPoolNeeds needsCount(const char* text, s32 length);
  // Grows the pools for a document's needs (never shrinks) and resets them;
  // false when the document is over the limits or the memory is not there.
  static bool poolsSize(const krXmlPoolNeeds& needs);
  static void poolsReset();
  static void poolsRelease();
  static s32 nodeCapacityGet();
  static s32 segmentCapacityGet();
  static s32 attributeCapacityGet();

 private:
  s32 treeBuild(const char* text);
  // False when the attribute pool ran out.
  bool attributesParse(krXmlNodeRecord* node, const char* text, s32 at, s32 tagEnd);

  krCXmlFileReader* mReader = nullptr;
  krXmlNodeRecord* mRoot = nullptr;
  krXmlSegment* mSegments = nullptr;
  s32 mSegmentCount = 0;
};
