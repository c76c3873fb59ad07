// xmlbench [rounds]: parses a generated 1 MiB animation-like XML file with the
// framework's parser (after a warm-up) and, beside it, reads the same file
// with a bare krIFile read plus a scan for "<"; prints both times and the ratio.
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine_host.h"
#include "krcore/krIFile.h"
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

  boost::shared_ptr<krIXmlParser> parser = krIXmlParser::create();
  if (parser->parse(name) != 0) {
    std::fprintf(stderr, "xmlbench: the document did not parse\n");
    return 1;
  }
  double start = CpuSeconds();
  for (int i = 0; i < rounds; ++i) parser->parse(name);
  double parse = CpuSeconds() - start;

  size_t tags = 0;
  std::string buffer(text.size(), '\0');
  start = CpuSeconds();
  for (int i = 0; i < rounds; ++i) {
    boost::shared_ptr<krIFile> file = krIFile::create();
    s32 size = krIFile::sizeGet(name);
    file->open(name, krIFile::kModeRead);
    file->read(buffer.data(), static_cast<u32>(size));
    for (s32 at = 0; at < size; ++at) tags += buffer[static_cast<size_t>(at)] == '<';
  }
  double read = CpuSeconds() - start;

  std::printf("document: %zu bytes, %zu tags, %d rounds\n", text.size(), tags / static_cast<size_t>(rounds), rounds);
  std::printf("parse:     %.3f ms CPU per document\n", parse * 1000.0 / rounds);
  std::printf("read+scan: %.3f ms CPU per document\n", read * 1000.0 / rounds);
  std::printf("ratio:     %.2fx (target <= 5x)\n", parse / read);
  krIXmlParser::poolsRelease();
  enginehost::Stop();
  return 0;
}
