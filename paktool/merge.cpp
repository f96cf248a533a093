/*
 * Reports through NotYet that merge is unavailable and returns kExitUsage.
 */
#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdMerge(int, char**) { return NotYet("merge"); }
