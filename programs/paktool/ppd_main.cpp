// paktool-ppd: paktool with the PPD compiler, which paktool runs for the
// commands that need it (ppd_program.h).
#include <cstdint>
#include <vector>

#include "format/build_profile.h"
#include "format/pak_writer.h"
#include "paktool/common.h"
#include "paktool/compile_ppds.h"
#include "paktool/extract_check.h"

#include "commands.h"
#include "ppd_program.h"

namespace {

// Supplies the PPD compiler as a table of functions, which main puts in gPpdCompiler before
// PaktoolMain runs; CompilePpdToPak compiles one PPD and wraps the printer in a PAK image under
// the layout's signature, setting *file only on success.
bool CompilePpdToPak(const char* path, Layout layout, std::vector<uint8_t>* file) {
  CompileSettings settings;
  settings.layout = layout;
  settings.lossy = true;
  settings.quiet = true;
  std::vector<CompiledPpd> compiled;
  CompileStop stop;
  if (CompilePpds({path}, settings, {}, &compiled, &stop) != kExitOk || compiled.empty()) return false;
  // The span given to WritePak points into this printer's block, so compiled has to stay alive and
  // unchanged until the call returns.
  const ppdtool::CompiledPrinter& one = compiled.front().printer;
  *file = WritePak({.signature = kAllProfiles[static_cast<int>(layout)]->szSignature,
                    .printers = {{.name = one.name, .data = ByteSpan{one.block.data(), one.block.size()}}}});
  return true;
}

constexpr PpdCompiler kPpdCompiler = {
    .compilePpdToPak = CompilePpdToPak,
    .compile = CmdCompile,
    .roundtrip = CmdRoundtrip,
    .add = CmdAdd,
    .replace = CmdReplace,
    .extractChecked = ExtractChecked,
};

}  // namespace

int main(int argc, char** argv) {
  gPpdCompiler = &kPpdCompiler;
  return PaktoolMain(argc, argv);
}
