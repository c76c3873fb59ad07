// The XML parser: trees, result codes, pool sizing and a mutation run.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <random>

#include "framework_fixture.h"
#include "krcore/xml/krCXmlParser.h"

namespace {

using frameworktest::DebugOutput;
using frameworktest::Framework;

bool Reported(const std::string& message) {
  for (const std::string& text : DebugOutput())
    if (text.find(message) != std::string::npos) return true;
  return false;
}

// The node and attribute pools are shared by all parsers and outlive each one, so they are
// released on both sides of every test; otherwise capacities and result codes would depend on the
// test order.
class Xml : public Framework {
 protected:
  void SetUp() override {
    Framework::SetUp();
    krIXmlParser::poolsRelease();  // every test starts with no pools
  }
  void TearDown() override {
    krIXmlParser::poolsRelease();
    Framework::TearDown();
  }
  // Writes the text to the rom folder and returns the parser's result code, where 0 is success.
  // Reusing the default name overwrites the previous document.
  s32 Parse(const std::string& text, const char* name = "doc.xml") {
    enginehost::WriteFile(Rom(name), text);
    return parser->parse(krCResourceName(std::string("rom://") + name, 0));
  }
  boost::shared_ptr<krIXmlParser> parser = krIXmlParser::create();
};

using NodePtr = boost::shared_ptr<krIXmlNode>;

std::vector<NodePtr> Children(const NodePtr& node) {
  std::vector<NodePtr> children;
  for (auto it = node->childrenBegin(), end = node->childrenEnd(); it->notEqual(end); it->advance())
    children.push_back(it->get());
  return children;
}

// A vector keeps document order and would show a repeated name, which a map would hide.
std::vector<std::pair<std::string, std::string>> Attributes(const NodePtr& node) {
  std::vector<std::pair<std::string, std::string>> attributes;
  for (auto it = node->attributesBegin(), end = node->attributesEnd(); it->notEqual(end); it->advance())
    attributes.emplace_back(it->get()->nameGet(), it->get()->valueGet());
  return attributes;
}

// Pools are created by the first document that contains a tag. Before that, plain text fails with
// 12; afterwards the same text parses to a root without children.
TEST_F(Xml, NoPoolsBeforeTheFirstTaggedDocument) {
  EXPECT_EQ(Parse("just text"), 12);
  EXPECT_TRUE(Reported("Error:: Xml node and tag pools not setup"));
  EXPECT_EQ(Parse("<a/>", "tagged.xml"), 0);
  EXPECT_EQ(Parse("just text"), 0);
  EXPECT_TRUE(Children(parser->rootGet()).empty());
  DebugOutput().clear();
  EXPECT_EQ(parser->parse(krCResourceName("rom://missing.xml", 0)), 2);
  EXPECT_TRUE(Reported("ERROR(krIXmlParser::preParse) Failed to open xml file."));
}

TEST_F(Xml, TreesAttributesValuesAndFind) {
  ASSERT_EQ(Parse("<?xml version=\"1.0\"?>\n<root>\n  <item name=\"a\" size=\"3\" />\n  <item name=\"b\"/>\n"
                  "<!-- a comment <x> -->\n  <e v=\"1\" v=\"2\" t=\"&amp;lt;\\n\">Hello <b />world<c/></e>\n"
                  "<p>&amp;lt;</p>\n</root>\n"),
            0);
  NodePtr root = parser->rootGet();
  // The root is a node of the parser's own; the document's top element is its child.
  EXPECT_EQ(root->nameGet(), ".");
  ASSERT_EQ(Children(root).size(), 1u);
  NodePtr top = Children(root)[0];
  EXPECT_EQ(top->nameGet(), "root");
  std::vector<NodePtr> items = Children(top);
  // The two items, e and p; the comment between them adds no node.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0]->nameGet(), "item");
  EXPECT_EQ(Attributes(items[0]), (std::vector<std::pair<std::string, std::string>>{{"name", "a"}, {"size", "3"}}));
  auto size = items[0]->attributesBegin();
  size->advance();
  EXPECT_EQ(size->get()->valueS32Get(), 3);
  // The first of two equal attribute names wins; an entity is decoded once; \n becomes a line feed.
  EXPECT_EQ(Attributes(items[2]), (std::vector<std::pair<std::string, std::string>>{{"v", "1"}, {"t", "&lt;\n"}}));
  // The value is only the text before the first child element: "world", after b, is not appended.
  EXPECT_EQ(items[2]->valueGet(), "Hello ");
  // Element text keeps its entities as written, whereas the attribute above had one level decoded.
  EXPECT_EQ(items[3]->valueGet(), "&amp;lt;");
  // A null start node searches the whole tree.
  EXPECT_EQ(parser->nodeFind(NodePtr(), "b")->nameGet(), "b");
  // A slash straight after the name belongs to the name.
  EXPECT_TRUE(parser->nodeFind(NodePtr(), "c/")->holdsElement());
  EXPECT_EQ(parser->nodeFind(items[0], "item")->nameGet(), "item");
  // A miss still returns a node that can be dereferenced, so callers test holdsElement and not the
  // pointer.
  EXPECT_FALSE(parser->nodeFind(top, "nothing")->holdsElement());
  EXPECT_TRUE(parser->nodeFind(top, "e")->holdsElement());
}

TEST_F(Xml, ResultCodes) {
  // Creates the pools first, so that no case below can fail with 12 instead of its own code.
  ASSERT_EQ(Parse("<a/>", "pools.xml"), 0);
  struct Case {
    const char* text;
    s32 code;
  };
  // Code 5 is a closing tag that doesn't match and 9 an empty name. The match is loose: </ab>
  // closes <abc>, but </x> does not. Elements left open at the end of the text are accepted.
  const Case cases[] = {{"<abc>x</ab>", 0},  {"<abc>x</x>", 5},   {"<abc></>", 9},  {"<>", 9},
                        {"<a><b></b>", 0},    {"<a/ ></a/>", 0},   {"<!-->", 0},     {"<a x=\"1></a>", 0},
                        {"<a", 0},            {"</a>", 5}};
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.code) << c.text;
  EXPECT_TRUE(Reported("CKvGameXmlParser::Parse - Invalid close tag"));
}

// The count covers every tag, including <r> and </r>, so the tree has count - 2 children: 1500
// tags give 1498.
std::string SelfClosedTags(int count) {
  std::string text = "<r>";
  for (int i = 2; i < count; ++i) text += "<i/>";
  return text + "</r>";
}

TEST_F(Xml, PoolsGrowWithTheDocumentAndNeverShrink) {
  // 1500 tags end up with 2048 nodes and segments, and with eight attributes for each node: 8 *
  // 2048 = 16384.
  EXPECT_EQ(Parse(SelfClosedTags(1500)), 0);
  EXPECT_EQ(krXmlParser::nodeCapacityGet(), 2048);
  EXPECT_EQ(krXmlParser::segmentCapacityGet(), 2048);
  EXPECT_EQ(krXmlParser::attributeCapacityGet(), 16384);
  EXPECT_EQ(Parse(SelfClosedTags(900)), 0);
  EXPECT_EQ(krXmlParser::nodeCapacityGet(), 2048);
  EXPECT_EQ(Children(Children(parser->rootGet())[0]).size(), 898u);

  // One below, at and one above a power of two, where a sizing error by one would lose or overrun
  // the last element. Releasing the pools makes each size allocate afresh.
  for (int tags : {1023, 1024, 1025}) {
    krIXmlParser::poolsRelease();
    EXPECT_EQ(Parse(SelfClosedTags(tags)), 0) << tags;
    EXPECT_EQ(Children(Children(parser->rootGet())[0]).size(), size_t(tags - 2)) << tags;
  }
  // Text between every pair of tags doubles the segments the tag count sees.
  std::string textHeavy = "<r>";
  // 2002 tags plus 1000 texts make 3002 pieces, well past the 2048 that would be enough for the
  // tags alone.
  for (int i = 0; i < 1000; ++i) textHeavy += "<i>t</i>";
  krIXmlParser::poolsRelease();
  EXPECT_EQ(Parse(textHeavy + "</r>"), 0);
  // Attributes past eight a tag.
  std::string attributes;
  for (int i = 0; i < 20; ++i) attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  krIXmlParser::poolsRelease();
  std::string many = "<r>";
  for (int i = 0; i < 200; ++i) many += "<i" + attributes + "/>";
  EXPECT_EQ(Parse(many + "</r>"), 0);
  // The last of the 200 elements is checked because it would be the first to miss its attributes
  // if the pool ran out.
  EXPECT_EQ(Attributes(Children(Children(parser->rootGet())[0])[199]).size(), 20u);
}

TEST_F(Xml, OversizedDocumentsAreRefusedByName) {
  ASSERT_EQ(Parse("<a/>", "pools.xml"), 0);
  // One byte over the limit is enough to be refused with 11.
  EXPECT_EQ(Parse(std::string(kXmlMaxFileBytes + 1, ' '), "big.xml"), 11);
  EXPECT_TRUE(Reported("rom://big.xml is larger than"));
  std::string segments;
  for (int i = 0; i < kXmlMaxSegments; ++i) segments += "<a>";
  EXPECT_EQ(Parse(segments + "x<b>", "many.xml"), 11);
  EXPECT_TRUE(Reported("rom://many.xml has more than"));
}

// Runs the call on a thread with the game module's stack (the game folder's
// SysStackSize), where a walk that took a call per level ran out of stack.
void OnModuleStack(const std::function<void()>& call) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // pthread_create takes a plain function pointer, so the lambda captures nothing and receives the
  // callable through its argument.
  auto entry = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  const int made = pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&call));
  pthread_attr_destroy(&attr);
  // Stops before the join, which is valid only for a thread that was really created.
  ASSERT_EQ(made, 0);
  // The join also keeps the caller's callable, and everything it captured by reference, alive
  // until the thread is done.
  pthread_join(thread, nullptr);
}

// Elements nested as deep as the segment bound lets a document go are parsed
// and searched through to the bottom; one level more is refused by name.
TEST_F(Xml, NestingAsDeepAsTheSegmentsAllow) {
  ASSERT_EQ(Parse("<a/>", "pools.xml"), 0);
  // The document has depth + 1 elements, so kXmlMaxSegments - 1 just fits and kXmlMaxSegments is
  // one too many.
  const int depths[] = {1, 4000, 9000, kXmlMaxSegments - 1, kXmlMaxSegments};
  for (const int depth : depths) {
    // `depth` open elements, never closed, and a self-closed one at the bottom.
    std::string text = "<sequence>";
    for (int level = 1; level < depth; ++level) text += "<a>";
    text += "<deep x=\"1\"/>";
    const std::string name = "nested" + std::to_string(depth) + ".xml";
    OnModuleStack([&] {
      DebugOutput().clear();
      const s32 code = Parse(text, name.c_str());
      if (depth + 1 > kXmlMaxSegments) {
        EXPECT_EQ(code, 11) << depth;
        EXPECT_TRUE(Reported("rom://" + name + " has more than")) << depth;
        return;
      }
      ASSERT_EQ(code, 0) << depth;
      const NodePtr deep = parser->nodeFind(NodePtr(), "deep");
      ASSERT_TRUE(deep->holdsElement()) << depth;
      EXPECT_EQ(Attributes(deep), (std::vector<std::pair<std::string, std::string>>{{"x", "1"}})) << depth;
      // A name that does not occur forces the search through every level before it gives up.
      EXPECT_FALSE(parser->nodeFind(parser->nodeFind(NodePtr(), "sequence"), "img")->holdsElement()) << depth;
      EXPECT_TRUE(parser->nodeFind(NodePtr(), "sequence")->holdsElement()) << depth;
    });
  }
}

// Parsers share the pools, so a second parse reuses the storage behind the first tree. The old
// pointer can still be called but no longer describes its element; finish with one tree before
// parsing the next document.
TEST_F(Xml, ALaterParseInvalidatesEarlierTrees) {
  ASSERT_EQ(Parse("<first><kid/></first>", "a.xml"), 0);
  NodePtr a = Children(parser->rootGet())[0];
  boost::shared_ptr<krIXmlParser> other = krIXmlParser::create();
  enginehost::WriteFile(Rom("b.xml"), "<second/>");
  ASSERT_EQ(other->parse(krCResourceName("rom://b.xml", 0)), 0);
  EXPECT_NE(a->nameGet(), "first");
}

TEST_F(Xml, MutatedDocumentsNeverCrash) {
  const std::string seed =
      "<?xml version=\"1.0\"?><!-- c --><anim name=\"walk\" fps=\"12\"><frame img=\"a.png\" t=\"1\"/>"
      "<frame img=\"b&amp;c.png\" t=\"2\">text\\n</frame><timeline><key v=\"1\"/></timeline></anim>";
  // A fixed seed makes every run produce the same documents, so a failure can be repeated.
  std::mt19937 random(1234);
  const char alphabet[] = "<>/=\"\\!-? a\n";
  for (int round = 0; round < 400; ++round) {
    std::string text = seed;
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length, which is valid for inserting and cutting; only the
      // erase has to check for it.
      size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          if (at < text.size()) text.erase(at, 1 + random() % 4);
          break;
        case 1:
          // The size less one leaves out the terminating zero of the alphabet.
          text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
          break;
        default:
          text = text.substr(0, at);
      }
    }
    s32 code = Parse(text);
    // Any of these refusals is acceptable, and 12 can occur while no tagged document has created
    // the pools yet. Code 2 is left out because the file was just written and must open.
    EXPECT_TRUE(code == 0 || code == 5 || code == 9 || code == 11 || code == 12) << code;
    if (code == 0) parser->nodeFind(NodePtr(), "frame");
  }
}

}  // namespace
