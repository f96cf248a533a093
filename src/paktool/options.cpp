#include "paktool/options.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "paktool/common.h"
#include "paktool/pak_input.h"

namespace {
constexpr int kHelp = 0x100;
constexpr int kVersion = 0x101;
// The long option that a "--NAME" or "--NAME=VALUE" argument names: its
// exact name or the one name it begins; null when none or several.
const option* LongOptionNamed(std::string_view arg, const std::vector<option>& longOptions, bool* ambiguous) {
  const std::string_view name = arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos
                                                                                     : arg.find('=') - 2);
  const option* found = nullptr;
  int prefixed = 0;
  for (const option& o : longOptions) {
    if (o.name == nullptr) continue;
    if (name == o.name) return &o;
    if (std::string_view(o.name).substr(0, name.size()) == name) {
      // Synonyms (two names for one option) are one option.
      if (found == nullptr || found->val != o.val) ++prefixed;
      found = &o;
    }
  }
  *ambiguous = prefixed > 1;
  return prefixed == 1 ? found : nullptr;
}

// What getopt_long says of a bad option (its own wording, as with opterr
// set): `arg` is the argument it stopped at, `missing` whether an argument
// is missing.
std::string OptionError(std::string_view arg, bool missing, const std::vector<option>& longOptions) {
  if (arg.substr(0, 2) == "--") {
    bool ambiguous = false;
    const option* o = LongOptionNamed(arg, longOptions, &ambiguous);
    if (ambiguous) return "option '" + std::string(arg.substr(0, arg.find('='))) + "' is ambiguous";
    if (o == nullptr) return "unrecognized option '" + std::string(arg) + "'";
    const std::string name = std::string("--") + o->name;
    if (missing) return "option '" + name + "' requires an argument";
    return "option '" + name + "' doesn't allow an argument";
  }
  const std::string letter(1, static_cast<char>(optopt));
  if (missing) return "option requires an argument -- '" + letter + "'";
  return "invalid option -- '" + letter + "'";
}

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
      std::fputs(help, Output());
      return kExitOk;
    }
    if (c == kVersion) {
      PrintVersion();
      return kExitOk;
    }
    if (c == '?' || c == ':') return UsageError(command, OptionError(argv[optind - 1], c == ':', longOptions));
    const int rc = onOption(c, optarg);
    if (rc != 0) return rc;
  }
  *first = optind;
  return -1;
}

std::vector<option> LayoutOptions() {
  return {{"layout", required_argument, nullptr, 'l'}, {"profile", required_argument, nullptr, 'l'}};
}

int ParseLayoutOnly(int argc, char** argv, const char* help, std::optional<Layout>* layout, int* first) {
  const char* command = argv[0];
  return ParseOptions(
      argc, argv, "l:", {{"layout", required_argument, nullptr, 'l'}}, help,
      [&](int c, const char* arg) { return c == 'l' ? LayoutOption(command, arg, layout) : 0; }, first);
}
