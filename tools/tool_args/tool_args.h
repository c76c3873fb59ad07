// The command line of a tool: "--help" (or "-h") prints the tool's usage line
// to standard output and ends it with 0; a wrong argument prints what is wrong
// and the usage line to standard error and ends it with 2.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tool_args {

// Ends the tool when any argument asks for help.
inline void HelpCheck(int argc, char** argv, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf("%s\n", usage);
      std::exit(0);
    }
  }
}

[[noreturn]] inline void Wrong(const char* usage, const char* what, const char* argument) {
  std::fprintf(stderr, "%s: %s\n%s\n", what, argument, usage);
  std::exit(2);
}

// A whole decimal number from low to high, or the tool ends as for a wrong argument.
inline long long Number(const char* text, long long low, long long high, const char* usage) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (!*text || *end || errno == ERANGE || value < low || value > high) Wrong(usage, "not a number in range", text);
  return value;
}

// At most `most` arguments after the program's name.
inline void AtMost(int argc, char** argv, int most, const char* usage) {
  if (argc - 1 > most) Wrong(usage, "unexpected argument", argv[most + 1]);
}

}  // namespace tool_args
