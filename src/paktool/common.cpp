#include "paktool/common.h"

#include <cstdio>

void Message(std::string_view what, std::string_view reason) {
  std::fprintf(stderr, "paktool: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(reason.size()), reason.data());
}

void Message(std::string_view reason) {
  std::fprintf(stderr, "paktool: %.*s\n", static_cast<int>(reason.size()), reason.data());
}

void PrintVersion() { std::printf("paktool %s\n", KESTREL_VERSION); }
