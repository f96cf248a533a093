/*
 * Writes a finding as one colon-separated line, converting its found text from code page 850 to
 * the locale.
 */
#include "paktool/finding_line.h"

#include <cinttypes>

#include "format/shown_text.h"
#include "paktool/colour.h"
#include "paktool/cp850.h"
#include "paktool/pak_input.h"

// A negative index prints "(file)" even if f.printer is set; offset 0x1F shows as 0x0000001F.
void PrintFinding(FILE* out, const std::string& path, const Finding& f, bool color) {
  std::fprintf(out, "%s: %s: %s: 0x%08" PRIX64 ": %s: %s (fits: %s)\n", path.c_str(),
               SeverityWord(SeverityName(f.severity), color).c_str(),
               f.index < 0 ? "(file)" : QuotedName(f.printer).c_str(), f.offset, f.record.c_str(),
               Cp850ToLocale(f.found).c_str(),
               f.fits.c_str());
}
