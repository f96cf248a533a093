/*
 * Hands "dump" to NotYet and returns its result, arguments unread.
 */
#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdDump(int, char**) { return NotYet("dump"); }
