// xmlbench [rounds]: parses a generated 1 MiB animation-like XML file with the
// framework's parser and, taking turns with it, with libexpat building the
// same tree (the framework's node and attribute records, from pools reused
// from one parse to the next, names and values copied into them, repeated
// attribute names dropped by their hash, a node's value the first text after
// its opening tag). Both read the file through krIFile each time. Beside
// them, a bare read of the same file plus a scan for "<". Prints the CPU time
// of each (the best of several turns) and the ratios.
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <ctime>
#include <string>
#include <vector>

#include "engine_host.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krIFile.h"
#include "krcore/xml/krCXmlParser.h"
#include "krcore/xml/krIXmlParser.h"
#include "kvcrt/kv_static_init.h"
#include "tool_args.h"

namespace {

// Sequences of frames with images, frame lists and timelines, as animation
// files hold them.
std::string AnimationText(size_t bytes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<animation name=\"bench\" version=\"2\">\n";
  for (int sequence = 0; text.size() < bytes; ++sequence) {
    text += "  <sequence name=\"seq" + std::to_string(sequence) + "\" fps=\"24\" loop=\"1\">\n";
    for (int frame = 0; frame < 12; ++frame)
      text += "    <img id=\"" + std::to_string(frame) + "\" file=\"anim/frames/f" + std::to_string(frame) +
              ".png\" x=\"" + std::to_string(frame * 7) + "\" y=\"-3\" w=\"64\" h=\"64\"/>\n";
    text += "    <framelist>0,1,2,3,4,5,6,7,8,9,10,11</framelist>\n    <timeline>\n";
    for (int key = 0; key < 6; ++key)
      text += "      <key t=\"" + std::to_string(key * 40) + "\" alpha=\"0.5\" scale=\"1.25\" rot=\"0\"/>\n";
    text += "    </timeline>\n  </sequence>\n";
  }
  return text + "</animation>\n";
}

// The thread's own CPU time: on a busy machine wall time mostly measures the
// other programs.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The whole file through krIFile, as the framework's parser reads it.
bool FileRead(const krCResourceName& name, std::string* buffer) {
  boost::shared_ptr<krIFile> file = krIFile::create();
  s32 size = krIFile::sizeGet(name);
  if (size < 0 || !file->open(name, krIFile::kModeRead)) return false;
  buffer->resize(static_cast<size_t>(size));
  return size == 0 || file->read(buffer->data(), static_cast<u32>(size));
}

// The framework's tree built by libexpat: records from pools of the same
// kind as the framework's, kept from one parse to the next.
class ExpatTree {
 public:
  ExpatTree() : mParser(XML_ParserCreate(nullptr)) {}
  ~ExpatTree() { XML_ParserFree(mParser); }

  bool parse(const krCResourceName& name) {
    if (!FileRead(name, &mText)) return false;
    XML_ParserReset(mParser, nullptr);
    XML_SetUserData(mParser, this);
    XML_SetElementHandler(mParser, &ExpatTree::Start, &ExpatTree::End);
    XML_SetCharacterDataHandler(mParser, &ExpatTree::Text);
    mNodesUsed = mAttributesUsed = 0;
    mOpen.clear();
    mRoot = nodeTake();
    mRoot->name = ".";
    mOpen.push_back(mRoot);
    mTextOwner = nullptr;
    return XML_Parse(mParser, mText.data(), static_cast<int>(mText.size()), 1) == XML_STATUS_OK;
  }
  krXmlNodeRecord* rootGet() const { return mRoot; }

 private:
  krXmlNodeRecord* nodeTake() {
    if (mNodesUsed == mNodes.size()) mNodes.emplace_back();
    krXmlNodeRecord* node = &mNodes[mNodesUsed++];
    node->name.clear();
    node->value.clear();
    node->hasValue = false;
    node->parent = nullptr;
    node->attributes.clear();
    node->children.clear();
    return node;
  }
  krXmlAttributeRecord* attributeTake() {
    if (mAttributesUsed == mAttributes.size()) mAttributes.emplace_back();
    krXmlAttributeRecord* attribute = &mAttributes[mAttributesUsed++];
    attribute->name.clear();
    attribute->value.clear();
    return attribute;
  }
  // The text after an opening tag is its value, from its first non-blank byte.
  void textEnd() {
    if (!mTextOwner) return;
    size_t start = mPending.find_first_not_of(" \t\r\n");
    if (start != std::string::npos) {
      mTextOwner->value.assign(mPending, start, std::string::npos);
      mTextOwner->hasValue = true;
    }
    mTextOwner = nullptr;
  }

  static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<ExpatTree*>(data);
    self->textEnd();
    krXmlNodeRecord* node = self->nodeTake();
    node->name.assign(name);
    for (const XML_Char** at = attributes; at[0]; at += 2) {
      krXmlAttributeRecord* attribute = self->attributeTake();
      attribute->name.assign(at[0]);
      attribute->value.assign(at[1]);
      attribute->nameHash = krCUniqueId::hashGet(attribute->name);
      bool repeated = false;
      for (const krXmlAttributeRecord* other : node->attributes)
        repeated = repeated || other->nameHash == attribute->nameHash;
      if (!repeated) node->attributes.push_back(attribute);
    }
    krXmlNodeRecord* parent = self->mOpen.back();
    node->parent = parent;
    parent->children.push_back(node);
    self->mOpen.push_back(node);
    self->mTextOwner = node;
    self->mPending.clear();
  }
  static void End(void* data, const XML_Char*) {
    auto* self = static_cast<ExpatTree*>(data);
    self->textEnd();
    self->mOpen.pop_back();
  }
  static void Text(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<ExpatTree*>(data);
    if (self->mTextOwner) self->mPending.append(text, static_cast<size_t>(length));
  }

  XML_Parser mParser;
  std::string mText;
  // Grow only while the first parse finds their records; a deque keeps the
  // records in place while it grows.
  std::deque<krXmlNodeRecord> mNodes;
  std::deque<krXmlAttributeRecord> mAttributes;
  size_t mNodesUsed = 0, mAttributesUsed = 0;
  std::vector<krXmlNodeRecord*> mOpen;
  krXmlNodeRecord* mRoot = nullptr;
  krXmlNodeRecord* mTextOwner = nullptr;  // the node whose value the text so far may become
  std::string mPending;
};

// Whether the two trees hold the same elements, names, values and attributes.
bool SameTree(const krXmlNodeRecord* a, const krXmlNodeRecord* b, size_t* nodes, size_t* attributes) {
  if (a->name != b->name || a->value != b->value || a->hasValue != b->hasValue ||
      a->children.size() != b->children.size() || a->attributes.size() != b->attributes.size())
    return false;
  ++*nodes;
  *attributes += a->attributes.size();
  for (size_t i = 0; i < a->attributes.size(); ++i)
    if (a->attributes[i]->name != b->attributes[i]->name || a->attributes[i]->value != b->attributes[i]->value)
      return false;
  for (size_t i = 0; i < a->children.size(); ++i)
    if (!SameTree(a->children[i], b->children[i], nodes, attributes)) return false;
  return true;
}

constexpr int kTurns = 7;

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: xmlbench [rounds 1-100000]   (default 20)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 1, usage);
  const int rounds = argc > 1 ? static_cast<int>(tool_args::Number(argv[1], 1, 100000, usage)) : 20;
  std::string why;
  if (!enginehost::Start({"[vkt]\n"}, &why)) {
    std::fprintf(stderr, "xmlbench: the runtime did not start (%s)\n", why.c_str());
    return 1;
  }
  KvStaticInitRunAll();
  const std::string text = AnimationText(1 << 20);
  enginehost::WriteFile(enginehost::RomFolder() + "/anim.xml", text);
  const krCResourceName name("rom://anim.xml", 0);

  // A first parse of each sizes their pools; then both must give the same tree.
  boost::shared_ptr<krIXmlParser> parser = krIXmlParser::create();
  ExpatTree expat;
  if (parser->parse(name) != 0 || !expat.parse(name)) {
    std::fprintf(stderr, "xmlbench: the document did not parse\n");
    return 1;
  }
  size_t nodes = 0, attributes = 0;
  auto* root = static_cast<krCXmlNode*>(parser->rootGet().get())->recordGet();
  if (!SameTree(root, expat.rootGet(), &nodes, &attributes)) {
    std::fprintf(stderr, "xmlbench: the framework and expat built different trees\n");
    return 1;
  }

  double parse = 1e30, viaExpat = 1e30, read = 1e30;
  size_t tags = 0;
  std::string buffer;
  for (int turn = 0; turn < kTurns; ++turn) {
    double start = CpuSeconds();
    for (int i = 0; i < rounds; ++i) parser->parse(name);
    parse = std::min(parse, CpuSeconds() - start);

    start = CpuSeconds();
    for (int i = 0; i < rounds; ++i) expat.parse(name);
    viaExpat = std::min(viaExpat, CpuSeconds() - start);

    start = CpuSeconds();
    tags = 0;
    for (int i = 0; i < rounds; ++i) {
      FileRead(name, &buffer);
      for (char c : buffer) tags += c == '<';
    }
    read = std::min(read, CpuSeconds() - start);
  }

  std::printf("document: %zu bytes, %zu tags, %zu elements, %zu attributes; %d rounds, best of %d turns\n",
              text.size(), tags / static_cast<size_t>(rounds), nodes - 1, attributes, rounds, kTurns);
  std::printf("framework: %.3f ms CPU per document\n", parse * 1000.0 / rounds);
  std::printf("expat:     %.3f ms CPU per document (the same tree)\n", viaExpat * 1000.0 / rounds);
  std::printf("read+scan: %.3f ms CPU per document\n", read * 1000.0 / rounds);
  std::printf("framework / expat:     %.2fx (target <= 1.0x)\n", parse / viaExpat);
  std::printf("framework / read+scan: %.2fx\n", parse / read);
  krIXmlParser::poolsRelease();
  enginehost::Stop();
  return 0;
}
