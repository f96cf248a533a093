/*
 * Returns at once, with nothing written for the given printer.
 */
#include "views/views.h"

void ShowStructure(FILE*, const PrinterEntry&, ByteSpan, const BuildProfile&) {}
