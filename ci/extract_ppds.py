#!/usr/bin/env python3
"""Writes the PPD files of Debian's openprinting-ppds package to a folder.

The package keeps its PPDs inside its CUPS driver program, as one compressed
archive; the program's own "cat" decompresses the archive once per PPD, so
this script loads the program as a module and decompresses the archive once.

  extract_ppds.py [--driver PATH] [--list] [--sample N] OUTDIR

--list      print the names (relative paths) of all PPDs, sorted, and stop
--sample N  write only the CI sample: N PPDs spread over the makers (below)
Without --sample every PPD is written. Each PPD goes to OUTDIR/<Maker>/<file>.

The sample rule is stable and depends only on the list of names: the PPDs
are grouped by maker (the folder after ppd/openprinting/); every maker gets
max(2, floor(N * size / total)) of its PPDs (all, when it has fewer), the
first ones when the group is ordered by the SHA-1 of each name. The hash
spreads the choice over a maker's models and languages, and every maker is
present.
"""
import argparse
import base64
import hashlib
import importlib.machinery
import importlib.util
import lzma
import os
import sys

DRIVER = "/usr/lib/cups/driver/openprinting-ppds"


def load(driver):
    loader = importlib.machinery.SourceFileLoader("openprinting_ppds", driver)
    spec = importlib.util.spec_from_loader("openprinting_ppds", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    index = module.load()
    archive = base64.b64decode(index.pop("ARCHIVE").encode("ascii"))
    return index, archive


def name_of(key):
    # "0/ppd/openprinting/Brother/BR2600CN_GPL.ppd" -> "Brother/BR2600CN_GPL.ppd"
    prefix = "0/ppd/openprinting/"
    return key[len(prefix):] if key.startswith(prefix) else key.split("/", 1)[-1]


def sample(names, n):
    groups = {}
    for name in names:
        groups.setdefault(name.split("/", 1)[0], []).append(name)
    total = len(names)
    chosen = []
    for maker in sorted(groups):
        group = sorted(groups[maker], key=lambda s: hashlib.sha1(s.encode("utf-8")).hexdigest())
        k = min(max(2, (n * len(group)) // total), len(group))
        chosen.extend(group[:k])
    return sorted(chosen)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver", default=DRIVER)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--sample", type=int, default=0)
    ap.add_argument("outdir", nargs="?")
    args = ap.parse_args()

    index, archive = load(args.driver)
    keys = {name_of(k): k for k in index}
    names = sorted(keys)
    if args.list:
        for name in names:
            print(name)
        return 0
    if not args.outdir:
        ap.error("OUTDIR is needed")
    wanted = sample(names, args.sample) if args.sample > 0 else names
    data = lzma.decompress(archive)
    for name in wanted:
        start, length = index[keys[name]][0], index[keys[name]][1]
        path = os.path.join(args.outdir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data[start:start + length])
    print(f"{len(wanted)} PPDs written to {args.outdir}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
