/*
 * Reports through NotYet that info is unavailable and returns kExitUsage.
 */
#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdInfo(int, char**) { return NotYet("info"); }
