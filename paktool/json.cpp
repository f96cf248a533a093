#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdJson(int, char**) { return NotYet("json"); }
