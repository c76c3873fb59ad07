// Random damage to the text files a modder writes (animation XML, particle
// commands): numbers swapped for the extremes of every width, format
// characters and words inserted, bytes cut, copied, flipped and files cut off.
//
// The round count and first seed come from READER_FUZZ_ROUNDS and
// READER_FUZZ_SEED when set, so that a long run can go on far past the
// suite's count; READER_FUZZ_LAST names a file that holds each input before
// it is read, so that the input of a sanitizer's stop is kept. The readers'
// rounds draw from one stream of the first seed; the rounds that build whole
// levels (RoundsPlay) each from a seed of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace textfuzz {

struct Settings {
  long rounds;
  unsigned seed;
  const char* lastInput;  // null: none kept
};

// The rounds a suite run takes. One thread reads and plays: the thread
// checker's slowdown buys nothing, so it runs fewer.
#if defined(__SANITIZE_THREAD__)
constexpr long kSuiteRounds = 400;
#else
constexpr long kSuiteRounds = 2500;
#endif
// A round that builds a whole level (its pictures read, its texture pages cut)
// and plays it takes some hundred times a file's read. The address checker
// slows a level's build more than a file's read (some ten times a plain
// round), so its suite plays fewer levels, to stay well inside the suite's
// limit on a loaded machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kSuiteLevelRounds = kSuiteRounds / 25;
#else
constexpr long kSuiteLevelRounds = kSuiteRounds / 10;
#endif

inline Settings SettingsGet(long defaultRounds, unsigned defaultSeed) {
  Settings settings{defaultRounds, defaultSeed, std::getenv("READER_FUZZ_LAST")};
  if (const char* rounds = std::getenv("READER_FUZZ_ROUNDS")) settings.rounds = std::strtol(rounds, nullptr, 10);
  if (const char* seed = std::getenv("READER_FUZZ_SEED"))
    settings.seed = static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
  return settings;
}

// Plays round(index, random) for each round of the settings, each from a
// seed of its own (the first seed, then one more a round), so that one
// round is played again alone: READER_FUZZ_SEED=<its seed>
// READER_FUZZ_ROUNDS=1. A round that fails is told with its seed and the
// rounds go on; at the end the test fails with the seeds of every failed
// round, so a long run finds all it can rather than its first fault.
template <typename Round>
void RoundsPlay(const Settings& settings, Round round) {
  const auto failedParts = [] {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
  };
  std::string seeds;
  long failedRounds = 0;
  for (long index = 0; index < settings.rounds; ++index) {
    const unsigned seed = settings.seed + static_cast<unsigned>(index);
    SCOPED_TRACE("round " + std::to_string(index) + ": READER_FUZZ_SEED=" + std::to_string(seed) +
                 " READER_FUZZ_ROUNDS=1 plays it again");
    const int before = failedParts();
    std::mt19937 random(seed);
    round(index, random);
    if (failedParts() == before) continue;
    ++failedRounds;
    seeds += (seeds.empty() ? "" : " ") + std::to_string(seed);
  }
  if (failedRounds > 0)
    ADD_FAILURE() << failedRounds << " of " << settings.rounds << " rounds failed; their seeds: " << seeds;
}

inline void KeepInput(const Settings& settings, const std::string& text) {
  if (!settings.lastInput) return;
  if (FILE* file = std::fopen(settings.lastInput, "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

class Mutator {
 public:
  // alphabet: the format's own characters; words: its names and fragments.
  Mutator(std::string alphabet, std::vector<std::string> words)
      : mAlphabet(std::move(alphabet)), mWords(std::move(words)) {}

  void operator()(std::string& text, std::mt19937& random) const {
    switch (random() % 8) {
      case 0:
      case 1:
        NumberReplace(text, random);
        break;
      case 2:
        text.insert(Anywhere(text, random), 1, mAlphabet[random() % mAlphabet.size()]);
        break;
      case 3:
        text.insert(Anywhere(text, random), mWords[random() % mWords.size()]);
        break;
      case 4:
        if (!text.empty()) text.erase(Anywhere(text, random), 1 + random() % 6);
        break;
      case 5: {  // a slice copied elsewhere: repeated elements and attributes
        if (text.empty()) break;
        const size_t from = random() % text.size();
        const std::string slice = text.substr(from, 1 + random() % 48);
        text.insert(Anywhere(text, random), slice);
        break;
      }
      case 6:
        if (!text.empty()) text[random() % text.size()] = static_cast<char>(random());
        break;
      default:
        text.resize(Anywhere(text, random));
    }
  }

 private:
  static size_t Anywhere(const std::string& text, std::mt19937& random) { return random() % (text.size() + 1); }

  // One number of the text (a digit run with its sign) becomes an extreme.
  static void NumberReplace(std::string& text, std::mt19937& random) {
    static const std::vector<std::string> extremes = {
        "-2147483648", "2147483647", "2147483648", "-2147483649", "4294967295", "4294967296", "-1", "0", "1",
        "65535",       "65536",      "65537",      "-65537",      "1048576",    "1265536",    "1000001",
        "1000000001",  "99999999999999999999",     "1e39",        "-1e39",      "1e-45",      "nan",
        "inf",         "-0",         "0.5",        "-0.0001",     std::string(400, '9'),     "9223372036854775808"};
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] >= '0' && text[i] <= '9' && (i == 0 || text[i - 1] < '0' || text[i - 1] > '9')) starts.push_back(i);
    if (starts.empty()) return;
    size_t begin = starts[random() % starts.size()];
    size_t end = begin;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
    if (begin > 0 && text[begin - 1] == '-') --begin;
    text.replace(begin, end - begin, extremes[random() % extremes.size()]);
  }

  std::string mAlphabet;
  std::vector<std::string> mWords;
};

// The damage of animation XML: its characters, attributes and elements.
inline const Mutator& AnimationXml() {
  static const Mutator mutator("<>/=\"' -.0123456789&;()", {" x=\"", " y=\"", " w=\"", " h=\"", " regx=\"",
                                                                " regy=\"", " xform=\"", " alpha=\"",
                                                                " frametime=\"", " time=\"", " frame=\"",
                                                                " jumpto=\"", "<f w=\"8\" h=\"8\"/>",
                                                                "<k lua=\"GotoFrame(RandRange(",
                                                                "<k lua=\"GotoFrame(", ")\"/>", "<framelist>",
                                                                "</framelist>", "<timeline name=\"main\">",
                                                                "</timeline>", "&pos;", "&apos;"});
  return mutator;
}

// The damage of particle command files: their characters, commands and values.
inline const Mutator& ParticleCommands() {
  static const Mutator mutator("=;,# \t\r\n-.0123456789abcdef\"", {"maxParticles = ", "particleLifeMs = ",
                                                                      "emitterLifeMs = ", "emitSpeed = ",
                                                                      "prerun = ", "emitPosXY = ", "velocityXY = ",
                                                                      "velocityDeltaXY = ", " rndRangeXY = ",
                                                                      " rndRange = ", "scale = ", "scaleDelta = ",
                                                                      "angle = ", "angleDelta = ",
                                                                      "colourGraph = ffffffff, ", "colour = ",
                                                                      "alphaMode = add", "linkToEmitter = true",
                                                                      "imageFileName = particles/dot.png",
                                                                      "animFileName = anims/p.xml", ", 600",
                                                                      ", ffffffff", ";", "#"});
  return mutator;
}

}  // namespace textfuzz
