/*
 * Leaves the stream untouched and reads none of its arguments.
 */
#include "views/views.h"

void WritePpdListing(FILE*, ByteSpan, const BuildProfile&) {}
