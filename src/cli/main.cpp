// One deliverable: the command line run with the profile it was built for.
#include <cstdio>
#include <cstdlib>

#include "cli/command_line.h"

#define BUILD_PROFILE(name, sig, lay) {#name, sig, Layout::lay}
static const BuildProfile kProfile =
#include KESTREL_PROFILE_FILE
    ;
#undef BUILD_PROFILE

int main(int argc, char** argv) {
  const ResultCode rc = RunCommandLine(argc, argv, kProfile, stdout);
  std::exit(ExitStatusFor(rc));  // exit flushes standard output
}
