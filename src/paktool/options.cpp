#include "paktool/options.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "paktool/common.h"
#include "paktool/pak_input.h"

namespace {
constexpr int kHelp = 0x100;
constexpr int kVersion = 0x101;
// The long options that a "--NAME" or "--NAME=VALUE" argument may mean: the
// one of its exact name, else every one whose name it begins (of synonyms,
// two names of one option, the first).
std::vector<const option*> LongOptionsNamed(std::string_view arg, const std::vector<option>& longOptions) {
  const size_t eq = arg.find('=');
  const std::string_view name = arg.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2);
  std::vector<const option*> found;
  for (const option& o : longOptions) {
    if (o.name == nullptr) continue;
    if (name == o.name) return {&o};
    const bool synonym = std::any_of(found.begin(), found.end(), [&](const option* f) { return f->val == o.val; });
    if (std::string_view(o.name).substr(0, name.size()) == name && !synonym) found.push_back(&o);
  }
  return found;
}

// What getopt_long says of a bad option (its own wording, as with opterr
// set): `arg` is the argument it stopped at, `missing` whether an argument
// is missing.
std::string OptionError(std::string_view arg, bool missing, const std::vector<option>& longOptions) {
  if (arg.substr(0, 2) == "--") {
    const std::vector<const option*> named = LongOptionsNamed(arg, longOptions);
    if (named.empty()) return "unrecognized option '" + std::string(arg) + "'";
    if (named.size() > 1) {
      std::string s = "option '" + std::string(arg.substr(0, arg.find('='))) + "' is ambiguous; possibilities:";
      for (const option* o : named) s += std::string(" '--") + o->name + "'";
      return s;
    }
    const std::string name = std::string("--") + named.front()->name;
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
