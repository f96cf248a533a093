// One deliverable: the command line run with the profile it was built for.
#include <unistd.h>

#include <cstdio>

#include "cli/command_line.h"
#include "devdata/build_profile.h"
#include "pak/host_output.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();  // before anything else opens a file
  const BuildProfile& profile = *kAllProfiles[KESTREL_PROFILE_INDEX];
  FILE* out = OpenCheckedOutput(STDOUT_FILENO);
  if (out == nullptr) out = stdout;
  const ResultCode rc = RunCommandLine(argc, argv, profile, out);
  return FinishOutput(out, profile.name, ExitStatusFor(rc));
}
