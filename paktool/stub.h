// Placeholder body for a command that is not written yet.
#pragma once
#include "paktool/common.h"
inline int NotYet(const char* name) {
  Message(name, "not implemented yet");
  return kExitUsage;
}
