// The PAK container: header, printer directory, and the loading of one
// printer's data block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "format/build_profile.h"
#include "format/pak_records.h"
#include "format/result.h"

enum class View : char { V = 'V', R = 'R', P = 'P', B = 'B', D = 'D', X = 'X' };

// Prints the signature and the printer directory.
ResultCode ListPrinters(const char* path, const BuildProfile& profile, FILE* out);

// Finds the printer (the first of the directory when name is null), loads
// its block and hands it to the renderer of the view.
ResultCode ShowPrinter(const char* path, const char* name, View view, const BuildProfile& profile, FILE* out);
