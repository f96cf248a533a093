// paktool extract: printers as PPD files, each exactly the listing of action
// P, in one run. Names come from the block's PC file name when it is a
// plain file name that no other printer of the run takes, else from the
// printer name made safe; nothing a file names can place a file outside
// the folder.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "format/ascii.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "paktool/commands.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/options.h"
#include "paktool/parallel.h"
#include "paktool/pak_input.h"
#include "paktool/reading.h"
#include "inspector/views.h"

namespace {

constexpr char kHelp[] =
    "Usage: paktool extract [OPTION]... FILE\n"
    "Write printers of a PAK file as PPD files, each exactly what action P lists,\n"
    "and print one line per file written.\n"
    "\n"
    "  -d, --directory DIR   write into DIR, made if need be (default: the current folder)\n"
    "  -p, --printer NAME    only this printer (may be given more than once)\n"
    "      --force           replace files that exist\n"
    "      --encoding ISOLatin1\n"
    "                        convert texts from code page 850 to ISO 8859-1 and\n"
    "                        declare *LanguageEncoding: ISOLatin1\n"
    "  -l, --layout NAME     read the blocks as kestrel, plover or bittern\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "File names are the block's PC file name when it is a plain file name that\n"
    "no other printer takes, else the printer name with every character but\n"
    "letters, digits, '.', '-' and '_' made '_', and '.ppd'. Printer names are\n"
    "taken and listed in the locale's encoding.\n"
    "Exit status 5: a file or standard output could not be written.\n";

enum { kOptForce = 0x200, kOptEncoding };

bool PlainChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// A plain file name: letters, digits, '.', '-', '_', not starting with '.'
// or '-', at most 64 bytes.
bool PlainFileName(std::string_view s) {
  if (s.empty() || s.size() > 64 || s[0] == '.' || s[0] == '-') return false;
  for (char c : s)
    if (!PlainChar(c)) return false;
  return true;
}

std::string SafeName(std::string_view printer) {
  std::string s;
  for (char c : printer) {
    const char k = PlainChar(c) ? c : '_';
    if (k == '_' && !s.empty() && s.back() == '_') continue;
    s += k;
  }
  while (!s.empty() && (s[0] == '.' || s[0] == '-' || s[0] == '_')) s.erase(0, 1);
  while (!s.empty() && s.back() == '_') s.pop_back();
  if (s.empty()) s = "printer";
  return s + ".ppd";
}

// One printer's file, written to a temporary name in the folder, to be
// moved to its own name once it is on disk.
struct Pending {
  std::string temp;   // its temporary name; empty when it was not written
  int error = 0;      // why it was not: an errno value
  std::string lost;   // the message on characters --encoding could not keep
};

// Writes a new temporary file in the folder, its contents written by
// write(FILE*), and starts its writing back to disk. Returns 0 or an errno
// value.
template <typename Write>
int WriteTemp(int dirfd, Write write, std::string* temp) {
  static std::atomic<unsigned> serial{0};  // one name after the other; one a foreign file holds is stepped over
  int fd = -1;
  for (unsigned tries = 0; fd < 0; ++tries) {
    char name[48];
    std::snprintf(name, sizeof name, ".paktool-%ld-%u.tmp", static_cast<long>(getpid()), serial++);
    fd = openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno != EEXIST || tries > 1000)) return errno == EEXIST ? EAGAIN : errno;
    if (fd >= 0) *temp = name;
  }
  FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    const int e = errno;
    close(fd);
    unlinkat(dirfd, temp->c_str(), 0);
    return e;
  }
  setvbuf(f, nullptr, _IOFBF, size_t{1} << 18);
  errno = 0;
  write(f);
  int e = std::fflush(f) != 0 || std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
  // The disk gets to work on it now, while the other files are made; the
  // flush of the file system afterwards waits for what is still under way.
  // (Only a start: the flush is what makes the file durable.)
  if (e == 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (std::fclose(f) != 0 && e == 0) e = errno;
  if (e != 0) unlinkat(dirfd, temp->c_str(), 0);
  return e;
}

}  // namespace

std::string PpdListing(const PakInputPrinter& p, const BuildProfile& profile) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* mem = open_memstream(&buf, &len);
  if (mem == nullptr) return std::string();
  WritePpdListing(mem, p.block, profile);
  std::fclose(mem);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

// Names: the PC file name where it is plain and no other printer of the
// run has it (case folded, for hosts that fold it too).
std::vector<std::string> ExtractFileNames(const PakInput& in, const std::vector<const PakInputPrinter*>& chosen) {
  std::vector<std::string> pcNames(chosen.size());
  std::map<std::string, int> pcCount;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const UnpackedDescriptor ud = UnpackDescriptor(chosen[i]->block, *in.layout);
    const int16_t pc = ud.des.desItems.ofsPCFileName;
    if (DesOffsetPresentAtZero(pc)) pcNames[i] = std::string(PlainText(ud.infoSegment, pc));
    if (PlainFileName(pcNames[i])) ++pcCount[AsciiFolded(pcNames[i])];
  }
  std::set<std::string> taken;
  std::vector<std::string> names(chosen.size());
  for (size_t i = 0; i < chosen.size(); ++i) {
    std::string name = PlainFileName(pcNames[i]) && pcCount[AsciiFolded(pcNames[i])] == 1 ? pcNames[i] : SafeName(chosen[i]->name);
    if (taken.count(AsciiFolded(name)) != 0) {
      const std::string stem = name.size() > 4 && AsciiFoldEqual(std::string_view(name).substr(name.size() - 4), ".ppd") ? name.substr(0, name.size() - 4) : name;
      for (int k = 2;; ++k) {
        name = stem + "-" + std::to_string(k) + ".ppd";
        if (taken.count(AsciiFolded(name)) == 0) break;
      }
    }
    taken.insert(AsciiFolded(name));
    names[i] = name;
  }
  return names;
}

int CmdExtract(int argc, char** argv) {
  std::string dir = ".";
  std::vector<std::string> wanted;
  bool force = false, latin1 = false;
  std::optional<Layout> layout;
  int first = 0;
  const int rc = ParseOptions(
      argc, argv, "d:p:l:",
      {{"directory", required_argument, nullptr, 'd'},
       {"printer", required_argument, nullptr, 'p'},
       {"force", no_argument, nullptr, kOptForce},
       {"encoding", required_argument, nullptr, kOptEncoding},
       {"layout", required_argument, nullptr, 'l'}},
      kHelp,
      [&](int c, const char* arg) {
        switch (c) {
          case 'd': dir = arg; break;
          case 'p': wanted.emplace_back(arg); break;
          case kOptForce: force = true; break;
          case kOptEncoding:
            if (std::strcmp(arg, "ISOLatin1") != 0)
              return UsageError("extract", std::string("unknown encoding '") + arg + "' (ISOLatin1)");
            latin1 = true;
            break;
          case 'l': return LayoutOption("extract", arg, &layout);
        }
        return 0;
      },
      &first);
  if (rc >= 0) return rc;
  if (dir == "-") return UsageError("extract", "'-d -' names no folder; the PPD files go into a folder, one a printer");
  if (first >= argc) return UsageError("extract", "no FILE given");
  if (first + 1 < argc) return UsageError("extract", std::string("one FILE only; '") + argv[first + 1] + "' is one too many");

  PakInput in;
  const int open = OpenPakInput(argv[first], layout, &in);
  if (open != kExitOk) return open;
  if (!in.layout && !in.printers.empty()) {
    Message(in.path, "cannot tell whether its blocks are plover's or bittern's (" + in.layoutEvidence +
                         "); give --layout");
    return kExitFormat;
  }

  int status = kExitOk;
  std::vector<const PakInputPrinter*> chosen;
  if (wanted.empty()) {
    for (const PakInputPrinter& p : in.printers) chosen.push_back(&p);
  } else {
    std::set<const PakInputPrinter*> seen;
    for (const std::string& w : wanted) {
      const PakInputPrinter* p = LookupPrinter(in, w);
      if (p == nullptr) {
        status = kExitUsage;
      } else if (seen.insert(p).second) {
        chosen.push_back(p);
      }
    }
  }

  const std::vector<std::string> names = ExtractFileNames(in, chosen);

  // The folder is made when it is not there yet (its parent must be).
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    Message(dir, std::strerror(errno));
    return kExitOutput;
  }
  const int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) {
    Message(dir, std::strerror(errno));
    return kExitOutput;
  }
  const std::string prefix = dir == "." ? std::string() : (dir.back() == '/' ? dir : dir + "/");
  // Every file goes to a temporary name first; one flush of the file system
  // puts them all on disk (a flush per file costs more than the rest of the
  // run), and only then does each get its own name. A file is thus there
  // whole or not at all. The files are made and written on all cores.
  auto failed = [&](const std::string& shown, int e) {
    Message(shown, e == EEXIST ? std::string("exists; kept (--force replaces it)") : std::strerror(e));
    status = std::max(status, static_cast<int>(kExitOutput));
  };
  std::vector<Pending> pending(chosen.size());
  ParallelFor(chosen.size(), [&](size_t i) {
    Pending& p = pending[i];
    if (!force && faccessat(dirfd, names[i].c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
      p.error = EEXIST;
      return;
    }
    const BuildProfile& profile = *kAllProfiles[static_cast<int>(*in.layout)];
    if (!latin1) {
      // Straight into the file.
      p.error = WriteTemp(dirfd, [&](FILE* f) { WritePpdListing(f, chosen[i]->block, profile); }, &p.temp);
      return;
    }
    size_t lost = 0;
    std::string data = Cp850ToLatin1(PpdListing(*chosen[i], profile), &lost);
    const std::string from = "*LanguageEncoding:      OS2-850\n";
    const size_t at = data.find(from);
    if (at != std::string::npos) data.replace(at, from.size(), "*LanguageEncoding:      ISOLatin1\n");
    if (lost != 0)
      p.lost = std::to_string(lost) + " character" + (lost == 1 ? "" : "s") +
               " of code page 850 that ISO 8859-1 lacks, written as '?'";
    p.error = WriteTemp(dirfd, [&](FILE* f) { std::fwrite(data.data(), 1, data.size(), f); }, &p.temp);
  });
  bool written = false;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const std::string shown = prefix + names[i];
    if (!pending[i].lost.empty()) Message(shown, pending[i].lost);
    if (pending[i].error != 0) failed(shown, pending[i].error);
    written = written || !pending[i].temp.empty();
  }
  if (written && syncfs(dirfd) != 0) {
    Message(dir, std::strerror(errno));
    for (const Pending& p : pending)
      if (!p.temp.empty()) unlinkat(dirfd, p.temp.c_str(), 0);
    close(dirfd);
    return kExitOutput;
  }
  for (size_t i = 0; i < chosen.size(); ++i) {
    const Pending& p = pending[i];
    if (p.temp.empty()) continue;
    const std::string shown = prefix + names[i];
    const int moved = force ? renameat(dirfd, p.temp.c_str(), dirfd, names[i].c_str())
                            : renameat2(dirfd, p.temp.c_str(), dirfd, names[i].c_str(), RENAME_NOREPLACE);
    if (moved != 0) {
      failed(shown, errno);
      unlinkat(dirfd, p.temp.c_str(), 0);
      continue;
    }
    std::fprintf(Output(), "%s\t%s\n", shown.c_str(), Cp850ToLocale(chosen[i]->name).c_str());
  }
  if (written) fsync(dirfd);  // the new names, too
  close(dirfd);
  return status;
}
