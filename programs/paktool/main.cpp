// paktool: the commands that read and edit PAK files; those that compile
// PPDs run in paktool-ppd (ppd_program.h).
#include "commands.h"

int main(int argc, char** argv) { return PaktoolMain(argc, argv); }
