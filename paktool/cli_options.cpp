#include "paktool/cli_options.h"

#include <string>

#include "paktool/common.h"

void ResetOptions() {
  optind = 1;
  opterr = 0;
}

int NextOption(int argc, char** argv, const char* shortopts, const option* longopts) {
  const int c = getopt_long(argc, argv, shortopts, longopts, nullptr);
  if (c != '?' && c != ':') return c;
  // optopt holds a short option's letter; for a long one it is 0 (unknown)
  // or the option's value (long-only options have values from 256 on), and
  // the argument itself names it.
  const std::string given = optopt > 0 && optopt < 256 ? std::string("-") + static_cast<char>(optopt)
                                                       : std::string(argv[optind - 1]);
  const std::string name = given.substr(0, given.find('='));
  if (c == ':')
    UsageError(argv[0], ("option '" + name + "' needs a value").c_str());
  else
    UsageError(argv[0], ("unknown option '" + name + "'").c_str());
  return '?';
}

int UsageError(const char* command, const char* reason) {
  Message(command, std::string(reason) + "; try 'paktool " + command + " --help'");
  return kExitUsage;
}
