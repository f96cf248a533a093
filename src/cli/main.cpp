// One deliverable: the command line run with the profile it was built for.
#include <unistd.h>

#include <cstdio>

#include "cli/command_line.h"
#include "pak/host_output.h"

#define BUILD_PROFILE(name, sig, lay) {#name, sig, Layout::lay}
static const BuildProfile kProfile =
#include KESTREL_PROFILE_FILE
    ;
#undef BUILD_PROFILE

int main(int argc, char** argv) {
  OpenStandardDescriptors();  // before anything else opens a file
  FILE* out = OpenCheckedOutput(STDOUT_FILENO);
  if (out == nullptr) out = stdout;
  const ResultCode rc = RunCommandLine(argc, argv, kProfile, out);
  return FinishOutput(out, kProfile.name, ExitStatusFor(rc));
}
