/*
 * Four entry points that share no state: each gives NotYet its own command name and returns the
 * result.
 */
#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdAdd(int, char**) { return NotYet("add"); }
int CmdReplace(int, char**) { return NotYet("replace"); }
int CmdRemove(int, char**) { return NotYet("remove"); }
int CmdRename(int, char**) { return NotYet("rename"); }
