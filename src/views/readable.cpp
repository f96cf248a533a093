/*
 * Takes a printer's entry and block but writes no output.
 */
#include "views/views.h"

void ShowReadable(FILE*, const PrinterEntry&, ByteSpan, const BuildProfile&) {}
