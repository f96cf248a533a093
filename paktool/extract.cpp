/*
 * Returns NotYet's result for "extract" without looking at the arguments.
 */
#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdExtract(int, char**) { return NotYet("extract"); }
