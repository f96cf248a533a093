// One deliverable: the command line run with the profile it was built for.
#include <unistd.h>

#include <cstdio>

#include "inspector/command_line.h"
#include "format/build_profile.h"
#include "inspector/host_output.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();  // before anything else opens a file
  const BuildProfile& profile = *kAllProfiles[KESTREL_PROFILE_INDEX];
  FILE* out = OpenCheckedOutput(STDOUT_FILENO);
  if (out == nullptr) out = stdout;
  const ResultCode rc = RunCommandLine(argc, argv, profile, out);
  return FinishOutput(out, profile.name, ExitStatusFor(rc));
}
