// paktool's stand-ins for what needs the PPD library (ppd_program.h): the
// four PPD commands run in paktool-ppd, and so does a diff whose B is a PPD.
#include <cstdint>
#include <vector>

#include "commands.h"
#include "ppd_program.h"


int CmdCompile(int argc, char** argv) { return RunInPpdProgram(argc, argv); }
int CmdRoundtrip(int argc, char** argv) { return RunInPpdProgram(argc, argv); }
int CmdAdd(int argc, char** argv) { return RunInPpdProgram(argc, argv); }
int CmdReplace(int argc, char** argv) { return RunInPpdProgram(argc, argv); }

bool LinksPpdLibrary() { return false; }

// Never called here: diff runs in paktool-ppd when its B is a PPD.
bool CompilePpdToPak(const char*, Layout, std::vector<uint8_t>*) { return false; }
