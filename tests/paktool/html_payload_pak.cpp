// Writes a PAK file whose every kind of text holds markup that would break
// a page that put it in plainly: for the browser test of paktool html's
// page (html_payload_test.py). Each payload is the name of one printer, and
// in that printer's block its model text, PC file name, UI keywords,
// translations and codes, and a font name. The payloads are written to
// standard output as a JSON array, one a line, so that the test knows what
// to look for. Each block's iSizeBuffer is -512, a signed number that the
// page reads from the block's bytes.
//
//   html_payload_pak OUT.pak
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/pak_builder.h"

namespace {

const std::vector<std::string> kPayloads = {
    "<!--<script",
    "</script><script>window.pwned=1</script>",
    "<img src=x onerror=\"window.pwned=2\">",
    "]]></style></title><b>&amp;&lt;",
    "<svg onload=window.pwned=3>-->",
};

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: html_payload_pak OUT.pak\n");
    return 2;
  }
  testkit::PakSpec pak;
  for (const std::string& p : kPayloads) {
    testkit::BlockBuilder b(Layout::Kestrel);
    b.Set(DesField::iSizeBuffer, -512);  // and a negative number, which the page reads from the bytes
    b.SetPlain(DesField::ofsPrName, p);
    b.SetPlain(DesField::ofsPCFileName, p);
    b.SetEncoded(DesField::ofsExitserver, p);
    b.SetPlain(DesField::ofsDeffont, p);
    b.AddUiBlock({.name = p, .trans = p, .entries = {{p, p, p}, {"Plain", "Plain", "plain"}}});
    b.AddUiBlock({.name = "Second", .trans = "Second", .entries = {{"One", p, p}}});
    b.AddUic({.block1 = 0, .mask1 = 0x1, .block2 = 1, .mask2 = 0x1});
    pak.printers.push_back({.name = p, .data = b.Build()});
  }
  const testkit::Bytes bytes = testkit::BuildPak(pak);
  FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("[\n");
  for (size_t i = 0; i < kPayloads.size(); ++i)
    std::printf("%s%s\n", JsonString(kPayloads[i]).c_str(), i + 1 < kPayloads.size() ? "," : "");
  std::printf("]\n");
  return 0;
}
