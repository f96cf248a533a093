// One deliverable: the command line run with the profile it was built for.
#include <cstdio>
#include <cstdlib>

#include "cli/command_line.h"
#include "devdata/build_profile.h"

int main(int argc, char** argv) {
  const ResultCode rc = RunCommandLine(argc, argv, *kAllProfiles[KESTREL_PROFILE_INDEX], stdout);
  std::exit(ExitStatusFor(rc));  // exit flushes standard output
}
