/*
 * Passes the command's name to NotYet and returns its result; arguments go unread.
 */
#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdCheck(int, char**) { return NotYet("check"); }
