// The commands of paktool. Each takes the arguments after the command name
// (argv[0] is the command name itself, as getopt_long expects) and returns
// the exit status of the run.
#pragma once

// Reading: check, inspect, compare, extract.
int CmdInfo(int argc, char** argv);
int CmdCheck(int argc, char** argv);
int CmdJson(int argc, char** argv);
int CmdDiff(int argc, char** argv);
int CmdExtract(int argc, char** argv);
int CmdDump(int argc, char** argv);
int CmdHtml(int argc, char** argv);

// Writing: compile PPDs, and edit PAK files in place.
int CmdCompile(int argc, char** argv);
int CmdRoundtrip(int argc, char** argv);
int CmdAdd(int argc, char** argv);
int CmdReplace(int argc, char** argv);
int CmdRemove(int argc, char** argv);
int CmdRename(int argc, char** argv);
int CmdMerge(int argc, char** argv);
