#!/usr/bin/env python3
"""The page of paktool html in headless Chromium, on a file whose every kind
of text holds markup: printer names, model texts, PC file names, keywords,
translations, codes, font names, and the file's own path. The page must draw,
show each text as it stands, and run none of it.

    html_payload_test.py PAKTOOL HTML_PAYLOAD_PAK WORK_DIR

HTML_PAYLOAD_PAK writes the file (from the test builder) and prints its
payloads. Exits 77 (skipped) with a message when the browser, its driver or
selenium is missing."""

import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_chromium  # noqa: E402

SKIP = 77
PAKTOOL, WRITER, WORK = sys.argv[1:4]
# The path holds the payloads that a name of a file can: "</script>" across
# two folders, a comment's start, U+2028 and U+2029, an entity.
PATH_PARTS = ["p<!--<script<", "script><script>window.pwned=9<", "script>\u2028\u2029&amp;.pak"]
failures = []


def fail(what):
    failures.append(what)


def run(args):
    r = subprocess.run(args, capture_output=True)
    if r.returncode not in (0, 4):
        raise SystemExit("%s failed (%d): %s" % (" ".join(args), r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout


def check_page(driver, page, path, payloads, what):
    try:
        headless_chromium.open_page(driver, page, timeout=20)
    except Exception as e:  # the script never ran or stopped early
        fail("%s: the page did not draw (%s): %s" % (what, type(e).__name__,
             driver.execute_script("return document.getElementById('status').textContent")))
        return
    state = driver.execute_script("""
        return {pwned: window.pwned === undefined ? null : String(window.pwned),
                injected: document.querySelectorAll('img, svg, iframe, object').length,
                scripts: document.querySelectorAll('script').length,
                title: document.title,
                facts: document.getElementById('facts').textContent};""")
    if state["pwned"] is not None:
        fail("%s: a payload ran: window.pwned = %s" % (what, state["pwned"]))
    if state["injected"]:
        fail("%s: %d elements came from the file's texts" % (what, state["injected"]))
    if state["scripts"] != 1:
        fail("%s: %d script elements once drawn, not the page's one" % (what, state["scripts"]))
    if state["title"] != "paktool html: " + path:
        fail("%s: the title is %r" % (what, state["title"]))
    if path not in state["facts"]:
        fail("%s: the facts line %r does not name the path" % (what, state["facts"]))
    driver.execute_script("""
        let t;
        while ((t = document.querySelector('#tree li[aria-expanded="false"]'))) t.querySelector('.twisty').click();""")
    texts = driver.execute_script("""
        const out = [];
        for (const li of document.querySelectorAll('#tree li[role=treeitem]')) {
          const n = li.querySelector('.node-name'), v = li.querySelector('.node-value');
          out.push([li.dataset.path, n ? n.textContent : '', v ? v.textContent : '']);
        }
        return out;""")
    for p in payloads:
        named = [t for t in texts if t[1] == p]
        valued = [t for t in texts if t[2] == '"%s"' % p]
        # Its printer's block and directory record carry its name; the model text, PC file name,
        # exitserver code, font, UI block name and translation, entry keyword, translation and code
        # (twice), and the texts of the records that show them, carry it as values.
        if not any(t[0].count("/") == 2 and t[0].startswith("/printers/") for t in named):
            fail("%s: no printer node is named %r" % (what, p))
        if len(valued) < 8:
            fail("%s: %d nodes show %r as their value, not 8 or more: %s" % (what, len(valued), p,
                                                                          sorted(t[0] for t in valued)[:12]))
    # A signed number, which the page reads from the block's bytes.
    for t in texts:
        if t[0].endswith("/fields/iSizeBuffer") and t[2] != "-512":
            fail("%s: %s shows %r, not -512" % (what, t[0], t[2]))
    if not any(t[0].endswith("/fields/iSizeBuffer") for t in texts):
        fail("%s: no node of iSizeBuffer" % what)
    for entry in driver.get_log("browser"):
        fail("%s: console: %s %s" % (what, entry.get("level"), entry.get("message")))


def main():
    try:
        driver = headless_chromium.start()
    except headless_chromium.Unavailable as e:
        print("skipped: %s" % e)
        return SKIP
    try:
        shutil.rmtree(WORK, ignore_errors=True)
        folder = os.path.join(WORK, *PATH_PARTS[:-1])
        os.makedirs(folder)
        pak = os.path.join(folder, PATH_PARTS[-1])
        payloads = json.loads(run([WRITER, pak]))
        page = os.path.join(WORK, "payload.html")
        run([PAKTOOL, "html", "-o", page, pak])
        check_page(driver, page, pak, payloads, "the whole file")
        one = os.path.join(WORK, "one.html")
        run([PAKTOOL, "html", "-o", one, pak, payloads[1]])
        check_page(driver, one, pak, payloads[1:2], "printer %r" % payloads[1])
    finally:
        headless_chromium.stop(driver)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
