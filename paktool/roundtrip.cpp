/*
 * Reports through NotYet that roundtrip is unavailable and returns kExitUsage.
 */
#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdRoundtrip(int, char**) { return NotYet("roundtrip"); }
