#include "paktool/options.h"

#include <cstdio>
#include <string>

#include "paktool/common.h"
#include "paktool/pak_input.h"

namespace {
constexpr int kHelp = 0x100;
constexpr int kVersion = 0x101;
}  // namespace

int UsageError(const char* command, const std::string& reason) {
  Message(command, reason + "; try 'paktool " + command + " --help'");
  return kExitUsage;
}

int LayoutOption(const char* command, const char* arg, std::optional<Layout>* layout) {
  *layout = LayoutByName(arg);
  if (*layout) return 0;
  return UsageError(command, std::string("unknown layout '") + arg + "' (kestrel, plover, bittern)");
}

int ParseOptions(int argc, char** argv, const char* shortOptions, std::vector<option> longOptions, const char* help,
                 const std::function<int(int, const char*)>& onOption, int* first) {
  longOptions.push_back({"help", no_argument, nullptr, kHelp});
  longOptions.push_back({"version", no_argument, nullptr, kVersion});
  longOptions.push_back({nullptr, 0, nullptr, 0});
  // A leading ':' reports a missing argument apart. Options and operands may
  // mix; an operand that starts with '-' follows "--".
  const std::string shorts = std::string(":") + shortOptions;
  const char* command = argv[0];
  opterr = 0;
  optind = 0;  // start afresh
  for (;;) {
    const int c = getopt_long(argc, argv, shorts.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    if (c == kHelp) {
      std::fputs(help, stdout);
      return kExitOk;
    }
    if (c == kVersion) {
      PrintVersion();
      return kExitOk;
    }
    if (c == '?') {
      const std::string name = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : std::string(argv[optind - 1]);
      return UsageError(command, "unknown option '" + name + "'");
    }
    if (c == ':') {
      const std::string name = optopt != 0 && optopt < 0x100 ? std::string("-") + static_cast<char>(optopt)
                                                              : std::string(argv[optind - 1]);
      return UsageError(command, "option '" + name + "' needs an argument");
    }
    const int rc = onOption(c, optarg);
    if (rc != 0) return rc;
  }
  *first = optind;
  return -1;
}

int ParseLayoutOnly(int argc, char** argv, const char* help, std::optional<Layout>* layout, int* first) {
  const char* command = argv[0];
  return ParseOptions(
      argc, argv, "l:", {{"layout", required_argument, nullptr, 'l'}}, help,
      [&](int c, const char* arg) { return c == 'l' ? LayoutOption(command, arg, layout) : 0; }, first);
}
