// The commands of paktool. Each takes the arguments after the command name
// (argv[0] is the command name itself, as getopt_long expects) and returns
// the exit status of the run.
#pragma once

// The main of paktool (main.cpp) and of paktool-ppd (ppd_main.cpp) alike
// (run.cpp): the command that the command line names run, and its exit
// status.
int PaktoolMain(int argc, char** argv);

// Reading: check, inspect, compare, extract.
int CmdInfo(int argc, char** argv);
int CmdCheck(int argc, char** argv);
int CmdJson(int argc, char** argv);
int CmdDiff(int argc, char** argv);
int CmdExtract(int argc, char** argv);
int CmdDump(int argc, char** argv);
int CmdHtml(int argc, char** argv);

// Writing: compile PPDs (paktool-ppd's only: ppd_program.h), and edit PAK
// files in place.
int CmdCompile(int argc, char** argv);
int CmdRoundtrip(int argc, char** argv);
int CmdAdd(int argc, char** argv);
int CmdReplace(int argc, char** argv);
int CmdRemove(int argc, char** argv);
int CmdRename(int argc, char** argv);
int CmdMerge(int argc, char** argv);
