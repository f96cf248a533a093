/*
 * Ignores its arguments; the result is whatever NotYet returns for "compile".
 */
#include "paktool/commands.h"
#include "paktool/stub.h"

int CmdCompile(int, char**) { return NotYet("compile"); }
