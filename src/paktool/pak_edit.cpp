/*
 * Carries an edit of a PAK file from its command line to the written result. A command parses its
 * settings, has the output chosen and locked, opens and vets the input, turns the directory into a
 * list of PakImagePrinter, changes that list and hands it to WriteEdited. The lock comes before
 * the read, so that another edit that takes the lock cannot change the file in between. The list
 * borrows the blocks from the PakInput, by pointer or by descriptor and position, so every
 * PakInput it draws on must live until the write is done. Refusals print their message where they
 * are found and travel up as exit statuses.
 */
#include "paktool/pak_edit.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/pak_records.h"
#include "paktool/atomic_file.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/findings.h"
#include "paktool/options.h"

namespace {

// These long-only options count up from 0x200, above any character code, so none can collide with
// the letters 'o', 'n', 'l' and 'q' in the same switch.
enum { kOptForce = 0x200, kOptLossy, kOptWait, kOptSkipTaken };  // past the values ParseOptions keeps

// The layout's value is the index into kAllProfiles, so the table must keep the order of the enum.
const char* SignatureOf(Layout layout) { return kAllProfiles[static_cast<int>(layout)]->szSignature; }

}  // namespace

int ParseEditOptions(int argc, char** argv, const char* help, bool compiles, EditSettings* s, int* first,
                     bool merges) {
  std::vector<option> longs = {{"output", required_argument, nullptr, 'o'},
                               {"dry-run", no_argument, nullptr, 'n'},
                               {"force", no_argument, nullptr, kOptForce},
                               {"wait", required_argument, nullptr, kOptWait}};
  for (const option& o : LayoutOptions()) longs.push_back(o);
  if (compiles) {
    longs.push_back({"lossy", no_argument, nullptr, kOptLossy});
    longs.push_back({"quiet", no_argument, nullptr, 'q'});
  }
  if (merges) longs.push_back({"skip-taken", no_argument, nullptr, kOptSkipTaken});
  const char* command = argv[0];
  // The short letters and the long list have to agree: 'q' is in both only when the command
  // compiles.
  return ParseOptions(
      argc, argv, compiles ? "o:nql:" : "o:nl:", longs, help,
      [&](int c, const char* arg) {
        switch (c) {
          case 'o':
            s->output = arg;
            break;
          case 'n':
            s->dryRun = true;
            break;
          case kOptForce:
            s->force = true;
            break;
          case 'l':
            return LayoutOption(command, arg, &s->profile);
          case kOptLossy:
            s->compile.lossy = true;
            break;
          case 'q':
            s->compile.quiet = true;
            break;
          case kOptWait:
            return WaitOption(command, arg, &s->wait);
          case kOptSkipTaken:
            s->skipTaken = true;
            break;
        }
        return 0;
      },
      first);
}

int WaitOption(const char* command, const char* arg, double* seconds) {
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an older error would otherwise
  // refuse a good number.
  errno = 0;
  const double v = std::strtod(arg, &end);
  // Each test stops a different input: an empty argument, trailing text as in "5s", an overflow
  // such as "1e999", then "inf" and "nan", which strtod accepts without an error, and last a
  // negative number.
  if (end == arg || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 0)
    return UsageError(command, "--wait takes a number of seconds, 0 or more, not '" + std::string(arg) + "'");
  *seconds = v;
  return 0;
}

int StandardOutputTakesAPak(const char* command) {
  if (!::isatty(STDOUT_FILENO)) return kExitOk;
  Message(command, "standard output is a terminal; a PAK file is not written to it (redirect it, or give -o FILE)");
  return kExitUsage;
}

int LockForEdit(const std::string& target, const EditSettings& settings, LockedTarget* lock) {
  // In these two cases *lock stays as it came. WriteEdited returns before it uses the lock in the
  // same two cases, so the conditions must stay in step.
  if (settings.dryRun || target == "-") return kExitOk;
  return LockTarget(target, settings.wait, lock);
}

void NotChanged(const std::string& target, const CompileStop& stop, const char* nameHint) {
  std::string hints;
  if (stop.loss) hints = "--lossy leaves out what the format cannot hold";
  // nameHint is read only when a name was taken. The separator appears only if the --lossy hint
  // stands before it.
  if (stop.nameTaken) hints += std::string(hints.empty() ? "" : "; ") + nameHint;
  Message(target, "not changed" + (hints.empty() ? std::string() : " (" + hints + ")"));
}

int OpenForEdit(const std::string& path, const EditSettings& settings, PakInput* in) {
  const int open = OpenPakInput(path.c_str(), settings.profile, in);
  if (open != kExitOk) return open;
  // OpenPakInput takes a forced layout without comparing it with the signature, so a layout of
  // another generation is caught here, before any block is checked by it.
  if (settings.profile && in->signature != SignatureOf(*settings.profile)) {
    Message(path, "is an " + in->signature + " file; --layout " + LayoutName(*settings.profile) + " is for " +
                      SignatureOf(*settings.profile) + " files");
    return kExitUsage;
  }
  // The layout is open when as many blocks read only as plover as only as bittern. A V1.0 file
  // with no printers ends here too, with 0 against 0.
  if (!in->layout) {
    Message(path, "cannot tell whether its blocks have the plover or the bittern layout (" + in->layoutEvidence +
                      "); give --layout plover or --layout bittern");
    return kExitFormat;
  }
  const std::vector<Finding> findings = CheckPak(*in);
  // The checks load blocks from the source, so a read that failed leaves the findings incomplete.
  // The source printed the reason when it failed; only the status is left to return.
  if (in->ReadFailed()) return kExitInput;
  // Blocks of the other layout are no damage, and no --force makes them
  // this one's: the edit would write a block of one layout among the other's.
  if (const std::optional<Layout> other = ReadsAsOther(*in); other && AnyDamage(findings, false)) {
    WrongLayoutMessage(*in, *other);
    return kExitUsage;
  }
  if (AnyDamage(findings, false)) {
    const size_t errors = ErrorCount(findings);
    const Finding* firstError = nullptr;
    for (const Finding& f : findings)
      if (f.severity == Severity::Error) {
        firstError = &f;
        break;
      }
    char where[32];
    // Eight digits are the least, not the most: offset 64 gives 0x00000040, and 4 GiB gives
    // 0x100000000. Even 16 digits fit in the buffer.
    std::snprintf(where, sizeof where, "0x%08" PRIX64, firstError->offset);
    const std::string what = (firstError->printer.empty() ? std::string() : QuotedName(firstError->printer) + ": ") +
                             where + ": " + firstError->record + ": " + Cp850ToLocale(firstError->found);
    if (!settings.force) {
      Message(path, "is damaged (" + std::to_string(errors) + " error" + (errors == 1 ? "" : "s") + ", the first: " +
                        what + "); 'paktool check' lists them, --force edits it anyway");
      return kExitDamage;
    }
    Message(path, "is damaged (" + std::to_string(errors) + " error" + (errors == 1 ? "" : "s") +
                      "); edited anyway (--force), its blocks copied as the file holds them");
  }
  return kExitOk;
}

std::vector<PakImagePrinter> Untouched(const PakInput& in) {
  std::vector<PakImagePrinter> out;
  out.reserve(in.printers.size());
  for (const PakInputPrinter& p : in.printers) {
    PakImagePrinter q;
    q.name = p.name;
    // The part of the block that the file holds: where it is in memory, or
    // where it lies in the file, to be copied from there.
    const uint8_t* memory = p.heldSize == 0 ? nullptr : in.source->Memory(p.ulDataOffset);
    // The size is what the file holds, not what the record claims: a block of 5000 bytes said to
    // start at 9000 in a file of 10000 counts as 1000. It is set even when the pointer is null,
    // because EditedSize adds up these sizes.
    q.data = ByteSpan{memory, static_cast<size_t>(p.heldSize)};
    if (memory == nullptr && p.heldSize != 0) {
      q.sourceFd = in.source->fd();
      // Block offsets count from the start of the PAK data, which on standard input may lie past
      // the start of the file: with a base of 512, a block at 4096 is copied from 4608.
      q.sourceOffset = in.source->base() + p.ulDataOffset;
    }
    q.ulFlags = p.ulFlags;
    out.push_back(q);
  }
  return out;
}

int NameClash(const std::string& what, const std::string& name, const std::vector<PakImagePrinter>& printers,
              int except) {
  // `except` is the index of the printer being renamed or replaced, which may keep its own name. A
  // negative value matches no index, so every printer is compared.
  for (size_t i = 0; i < printers.size(); ++i)
    if (static_cast<int>(i) != except && SameName(printers[i].name, name)) {
      Message(what, "the printer name " + QuotedName(name) + " is already taken by " + QuotedName(printers[i].name) +
                        "; a search by name would find only the first");
      return kExitRefused;
    }
  return kExitOk;
}

int CheckNewName(const std::string& what, const std::string& name, const std::vector<PakImagePrinter>& printers,
                 int except) {
  if (name.empty()) {
    Message(what, "a printer name cannot be empty");
    return kExitUsage;
  }
  // The limit counts the bytes of the name as the directory stores it, so a name of 39 passes and
  // one of 40 is refused.
  if (name.size() > 39) {
    Message(what, "the printer name " + QuotedName(name) + " is " + std::to_string(name.size()) +
                      " bytes, wider than szPrinterName (39 and a NUL)");
    return kExitRefused;
  }
  // LookupPrinter tries the index form first, so a printer named "#12" could not be reached by its
  // name. "#" alone and "#1a" are not of that form and pass.
  if (uint64_t index = 0; PrinterIndexForm(name, &index)) {
    Message(what, "the printer name " + QuotedName(name) + " would be read as a printer's index; give another");
    return kExitUsage;
  }
  return NameClash(what, name, printers, except);
}

int EditTarget(const char* command, const std::string& input, const EditSettings& settings, std::string* target,
               LockedTarget* lock) {
  if (!settings.output.empty()) {
    *target = settings.output;
  } else if (input == "-") {
    // This holds for a dry run as well: without -o there is no file to name as the target.
    return UsageError(command, "standard input cannot be written back; give -o OUT.pak");
  } else {
    *target = input;
  }
  if (*target == "-" && !settings.dryRun)
    if (const int rc = StandardOutputTakesAPak(command); rc != kExitOk) return rc;
  return LockForEdit(*target, settings, lock);
}

namespace {

// The size of the file that the writer makes of these printers: the header,
// the directory, then each block in order.
uint64_t EditedSize(const std::vector<PakImagePrinter>& printers) {
  // The product is made in 64 bits, so that the sum can pass 4 GiB and still be compared with the
  // limit.
  uint64_t total = kPakHeaderSize + uint64_t{kPrinterEntrySize} * printers.size();
  for (const PakImagePrinter& p : printers) total += p.data.size;
  return total;
}

}  // namespace

int WriteEdited(const std::string& target, const LockedTarget& lock, const std::string& signature,
                const std::vector<PakImagePrinter>& printers, const EditSettings& settings,
                const std::vector<std::string>& changes) {
  // The directory's count is a signed 16-bit number: 32768 would read back as negative, and
  // ReadDirectory takes that as no printers. This limit and the next come before the dry run, so
  // that -n meets the same refusals as a real edit.
  if (printers.size() > kMaxPrinters) {
    Message(target, std::to_string(printers.size()) + " printers are more than a PAK directory counts (32767)");
    return kExitRefused;
  }
  PakImage image;
  image.signature = signature;
  image.printers = printers;
  const uint64_t total = EditedSize(printers);
  // The inspectors seek to ulDataOffset as a signed 32-bit position: the
  // rule is on where each block starts (the last starts last), not on where
  // the file ends, so that a file whose last block ends past 2 GiB can be
  // edited as long as no block moves past the offset a block can have.
  const uint64_t lastStart = printers.empty() ? 0 : total - printers.back().data.size;
  // With a total of 2200000000 bytes, a last block of 100000000 starts at 2100000000 and passes;
  // one of 10000000 starts at 2190000000 and is refused.
  if (lastStart > INT32_MAX) {
    Message(target, "the last block would start at byte " + std::to_string(lastStart) +
                        ", past the offset a block can have (2147483647)");
    return kExitRefused;
  }
  if (settings.dryRun) {
    for (const std::string& c : changes) std::fprintf(Output(), "%s: %s\n", target.c_str(), c.c_str());
    std::fprintf(Output(), "%s: %zu printer%s, %" PRIu64 " bytes; not written (-n)\n", target.c_str(), printers.size(),
                printers.size() == 1 ? "" : "s", total);
    return kExitOk;
  }
  // The blocks the edit leaves are copied from the files they come from.
  PakWriteFailure f;
  auto readFailure = [&] {
    // A reading failure without an error code means that the data ended early, so strerror would
    // have nothing to tell.
    return f.error == 0 ? std::string("not written: a file its blocks come from shrank while they were copied")
                        : std::string("not written: cannot read a file its blocks come from: ") + std::strerror(f.error);
  };
  if (target == "-") {
    // A failed write is kept by the checked stream: the run ends with status 5.
    auto sink = [](const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, Output()) == n; };
    // Only a failure to read a source block gets its message and status here; a failed write
    // returns kExitOk and is left to the stream.
    if (WritePakTo(sink, image, &f) || !f.reading) return kExitOk;
    Message("-", readFailure());
    return kExitInput;
  }
  // The blocks may come from the very file being replaced, so its old content has to stay readable
  // until the callback has written them all.
  return ReplaceLockedTarget(lock, [&](int fd, std::string* reason) {
    if (WritePakToFile(fd, image, &f)) return static_cast<int>(kExitOk);
    *reason = f.reading ? readFailure() : std::string("cannot write: ") + std::strerror(f.error);
    return static_cast<int>(f.reading ? kExitInput : kExitOutput);
  });
}
