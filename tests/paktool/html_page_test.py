#!/usr/bin/env python3
"""The page of paktool html in headless Chromium: for a file of each layout,
every item of json's document has its node in the tree, under the same JSON
Pointer and at the same offset; a click on a node selects exactly its bytes
and a click on a byte selects the innermost field that holds it; the search
box and the keyboard reach a field; the browser's console stays empty. On a
file taller in rows than the browser lets an element be, the scroll bar, the
offset box, the tree, a click and the keyboard still reach the last bytes.

    html_page_test.py PAKTOOL EXAMPLES_DIR WORK_DIR

Exits 77 (skipped) with a message when the browser, its driver or selenium is
missing."""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_chromium  # noqa: E402

SKIP = 77
PAKTOOL, EXAMPLES, WORK = sys.argv[1:4]
PPDS = [os.path.join(EXAMPLES, n) for n in ("fieldfare-lx4200.ppd", "fieldfare-cx5600.ppd", "fieldfare-lx2100.ppd")]
LAYOUTS = ["kestrel", "plover", "bittern"]
failures = []


def fail(layout, what):
    failures.append("%s: %s" % (layout, what))


def run(args):
    r = subprocess.run([PAKTOOL] + args, capture_output=True)
    if r.returncode != 0:
        raise SystemExit("paktool %s failed (%d): %s" % (" ".join(args), r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout


def token(key):
    return str(key).replace("~", "~0").replace("/", "~1")


# Keys of json's document that describe an item rather than name one: no node
# stands for them.
ABOUT = {"version", "path", "pathHex", "layout", "layoutForced", "layoutEvidence", "readsAs", "index", "type", "value",
         "inBlock", "encoded", "pairs", "offset", "size", "severity", "record", "found", "fits"}


def items(doc):
    """(pointer, offset or None) of every item of the document that the page must show."""
    out = []

    def walk(node, pointer, in_string):
        if isinstance(node, dict):
            for key, value in node.items():
                p = pointer + "/" + token(key)
                if key.endswith("Hex") or value is None:
                    continue
                if key in ABOUT and not (pointer.count("/") == 2 and pointer.startswith("/printers/")
                                         and key in ("offset", "size")):
                    continue
                if key == "text" and in_string:
                    continue  # the string's object is its node
                if key == "printers":
                    for i, printer in enumerate(value):
                        out.append(("/printers/%d" % i, printer["offset"]))
                        walk(printer, "/printers/%d" % i, False)
                    continue
                if key == "findings" and not value:
                    continue
                offset = value.get("offset") if isinstance(value, dict) else None
                if key == "entryOffset":
                    offset = value
                out.append((p, offset))
                walk(value, p, isinstance(value, dict) and "text" in value and "offset" in value)
        elif isinstance(node, list):
            for i, value in enumerate(node):
                p = pointer + "/" + str(i)
                out.append((p, value.get("offset") if isinstance(value, dict) else None))
                walk(value, p, isinstance(value, dict) and "text" in value and "offset" in value
                     and not pointer.endswith("imageableAreas"))
    walk(doc, "", False)
    return out


def get(doc, pointer):
    node = doc
    for t in pointer.split("/")[1:]:
        t = t.replace("~1", "/").replace("~0", "~")
        node = node[int(t)] if isinstance(node, list) else node[t]
    return node


def selected(driver):
    return driver.execute_script("""
        const tree = Array.from(document.querySelectorAll('#tree li[aria-selected="true"]')).map((li) => li.dataset.path);
        const hex = Array.from(document.querySelectorAll('#hex [data-offset][aria-selected="true"]'))
                         .map((c) => Number(c.dataset.offset));
        return [tree, hex];""")


EXPAND_ALL = """
    let t;
    while ((t = document.querySelector('#tree li[aria-expanded="false"] > .n > .tw'))) t.click();"""


def click_node(driver, pointer):
    """Clicks the name of the node (the tree opened whole beforehand with its own twisties)."""
    from selenium.webdriver.common.by import By
    nodes = driver.find_elements(By.CSS_SELECTOR, '#tree li[data-path="%s"] > .n .nm' % pointer.replace('"', '\\"'))
    if not nodes:
        return False
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", nodes[0])
    nodes[0].click()
    return True


def click_byte(driver, offset):
    """Scrolls the byte's cell to the middle and clicks it. The hex view draws only the rows on
    screen and draws them again as it scrolls, so a cell found before the scroll has settled may
    be gone: it is looked up again."""
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    selector = '#hex span[data-offset="%d"]' % offset
    for _ in range(20):
        cells = driver.find_elements(By.CSS_SELECTOR, selector)
        if not cells:
            return False
        try:
            driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", cells[0])
            driver.execute_script("return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)))")
            driver.find_element(By.CSS_SELECTOR, selector).click()
            return True
        except StaleElementReferenceException:
            continue
    return False


def check_every_item_has_its_node(driver, layout, doc):
    driver.execute_script(EXPAND_ALL)
    nodes = driver.execute_script("""
        const m = {};
        for (const li of document.querySelectorAll('#tree li[role=treeitem]'))
          m[li.dataset.path] = [Number(li.dataset.offset), Number(li.dataset.length), li.dataset.group === "true"];
        return m;""")
    for pointer, offset in items(doc):
        if pointer not in nodes:
            fail(layout, "no node for %s" % pointer)
        elif offset is not None and nodes[pointer][0] != offset:
            fail(layout, "%s: node at %d, json says %d" % (pointer, nodes[pointer][0], offset))
    for pointer, (_, _, group) in nodes.items():
        if not group:
            try:
                get(doc, pointer) if pointer else doc
            except (KeyError, IndexError, ValueError):
                fail(layout, "node %s is no item of json's document and not marked data-group" % pointer)


def exact_selections(doc):
    """(pointer, first byte, bytes, whether a click on its bytes selects it): fields, records and texts
    of each part of the file, their places from json's document."""
    p0, p1 = doc["printers"][0], doc["printers"][1]
    ui = p0["uiBlocks"][0]
    entry = ui["entries"][1]
    rows = [
        ("/signature", 0, 46, True),
        ("/sNumOfPrinters", 46, 2, True),
        ("/printers/1/entryOffset", p1["entryOffset"], 56, False),
        ("/printers/1/name", p1["entryOffset"], 40, True),
        ("/printers/1/offset", p1["entryOffset"] + 40, 4, True),
        ("/printers/1/flags", p1["entryOffset"] + 48, 4, True),
        ("/printers/0/fields/iResDpi", p0["fields"]["iResDpi"]["offset"], 2, True),
        ("/printers/0/fields/lFreeVM", p0["fields"]["lFreeVM"]["offset"], 4, True),
        ("/printers/0/fields/ResList.uNumOfRes", p0["fields"]["ResList.uNumOfRes"]["offset"], 2, True),
        ("/printers/0/uiBlocks/0", ui["offset"], 18 + 6 * len(ui["entries"]), False),
        ("/printers/0/uiBlocks/0/ucPanelID", ui["offset"] + 13, 1, True),
        ("/printers/0/uiBlocks/0/usNumOfEntries", ui["offset"] + 16, 2, True),
        ("/printers/0/uiBlocks/0/entries/1", entry["offset"], 6, False),
        ("/printers/0/uiBlocks/0/entries/1/ofsValue", entry["offset"] + 4, 2, True),
        ("/printers/0/uiBlocks/0/entries/1/keyword", p0["informationSegment"]["offset"] + entry["ofsOption"],
         len(entry["keyword"]) + 1, False),  # keywords as "True" are stored once for every block
        ("/printers/0/strings/ofsPrName", p0["strings"]["ofsPrName"]["offset"],
         len(p0["strings"]["ofsPrName"]["text"]) + 1, False),  # ofsPrType shares its bytes
        ("/printers/0/paperDimensions/0/height", p0["paperDimensions"][0]["offset"] + 4, 2, True),
        ("/printers/0/imageableAreas/0/ury", p0["imageableAreas"][0]["offset"] + 8, 2, True),
        ("/printers/0/forms/0/ofsName", p0["forms"][0]["offset"], 2, True),
    ]
    if "ofsPCFileName" in p0["strings"]:
        s = p0["strings"]["ofsPCFileName"]
        rows.append(("/printers/0/strings/ofsPCFileName", s["offset"], len(s["text"]) + 1, True))
    if p0["constraints"]:
        c = p0["constraints"][0]
        rows += [("/printers/0/constraints/0", c["offset"], 12, False),
                 ("/printers/0/constraints/0/uicEntry2/bOption", c["offset"] + 8, 4, True)]
    return rows


def check_clicks(driver, layout, doc):
    for pointer, first, length, byte_selects in exact_selections(doc):
        if not click_node(driver, pointer):
            fail(layout, "cannot click the node of %s" % pointer)
            continue
        tree, hex_cells = selected(driver)
        if tree != [pointer]:
            fail(layout, "a click on %s selects the nodes %s" % (pointer, tree))
        if sorted(hex_cells) != list(range(first, first + length)):
            fail(layout, "a click on %s selects the bytes %s, not %d to %d" % (pointer, hex_cells[:8], first,
                                                                             first + length - 1))
        if byte_selects:
            for offset in (first, first + length - 1):
                if not click_byte(driver, offset):
                    fail(layout, "byte %d of %s is not on screen" % (offset, pointer))
                    continue
                tree, _ = selected(driver)
                if tree != [pointer]:
                    fail(layout, "a click on byte %d selects %s, not %s" % (offset, tree, pointer))


def check_keyboard(driver, layout, doc):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    search = driver.find_element(By.ID, "search")
    search.clear()
    search.send_keys("usLanguageLevel")
    search.send_keys(Keys.ENTER)
    tree, hex_cells = selected(driver)
    want = "/printers/0/fields/usLanguageLevel"
    if tree != [want]:
        fail(layout, "the search for usLanguageLevel selects %s" % tree)
    # From the field found, down one node in the tree and Enter: the next field of desItems.
    active = driver.switch_to.active_element
    active.send_keys(Keys.ARROW_DOWN)
    driver.switch_to.active_element.send_keys(Keys.ENTER)
    tree, hex_cells = selected(driver)
    if len(tree) != 1 or tree[0] == want or not tree[0].startswith("/printers/0/fields/"):
        fail(layout, "Down and Enter after usLanguageLevel select %s" % tree)
    # The offset box, and Right in the bytes: the field after it.
    go = driver.find_element(By.ID, "goto")
    go.clear()
    go.send_keys(hex(doc["printers"][0]["fields"]["iResDpi"]["offset"]))
    go.send_keys(Keys.ENTER)
    tree, _ = selected(driver)
    if tree != ["/printers/0/fields/iResDpi"]:
        fail(layout, "going to iResDpi's offset selects %s" % tree)


# A file of some 40 MiB: more rows of the hex view than Chromium lets an element be tall
# (about 33.5 million pixels). Each printer is fieldfare-lx2100.ppd under a name of its own,
# its toner density codes made long by padding of "pop 0", so that each block is about 50 KiB.
LARGE_PRINTERS = 850
LARGE_PADDING_LINES = 200


def large_ppds(folder):
    with open(os.path.join(EXAMPLES, "fieldfare-lx2100.ppd")) as f:
        ppd = f.read()
    padding = "\n".join(["pop 0 " * 20] * LARGE_PADDING_LINES)
    paths = []
    for i in range(LARGE_PRINTERS):
        text = ppd.replace("Fieldfare LX 2100", "Fieldfare LX %05d" % i)
        for density in (1, 3, 5):
            code = "/Density %d put put setpagedevice" % density
            text = text.replace(code + '"', code + "\n" + padding + '"')
        paths.append(os.path.join(folder, "large%05d.ppd" % i))
        with open(paths[-1], "w") as f:
            f.write(text)
    return paths


def shown_bytes(driver):
    """The offsets of the hex cells wholly inside the hex view's visible box."""
    return driver.execute_script("""
        const hex = document.getElementById('hex'), box = hex.getBoundingClientRect();
        const top = box.top + hex.clientTop, bottom = top + hex.clientHeight;
        return Array.from(hex.querySelectorAll('span[data-offset]')).filter((c) => {
          const r = c.getBoundingClientRect();
          return r.height > 0 && r.top >= top - 0.5 && r.bottom <= bottom + 0.5;
        }).map((c) => Number(c.dataset.offset));""")


def settle(driver):
    driver.execute_script("return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)))")


def check_shown_and_selected(driver, what, offset):
    """The byte at offset is on screen, one node is selected, it holds the byte, and the cells
    drawn selected are exactly the drawn cells of its bytes."""
    shown = shown_bytes(driver)
    if offset not in shown:
        fail("large", "%s: byte %d is not on screen (shown %s..%s)" % (what, offset, shown[:1], shown[-1:]))
    node = driver.execute_script("""
        return Array.from(document.querySelectorAll('#tree li[aria-selected="true"]'))
                    .map((li) => [li.dataset.path, Number(li.dataset.offset), Number(li.dataset.length)]);""")
    if len(node) != 1 or not node[0][1] <= offset < node[0][1] + max(1, node[0][2]):
        fail("large", "%s: the nodes selected are %s, none holding byte %d" % (what, node, offset))
        return
    _, first, length = node[0]
    drawn = driver.execute_script(
        "return Array.from(document.querySelectorAll('#hex span[data-offset]')).map((c) => Number(c.dataset.offset))")
    _, hex_cells = selected(driver)
    want = [o for o in drawn if first <= o < first + max(1, length)]
    if sorted(hex_cells) != want:
        fail("large", "%s: the cells selected are %s..%s, not %s..%s" % (what, hex_cells[:1], hex_cells[-1:],
                                                                         want[:1], want[-1:]))


def check_large_file(driver):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    folder = os.path.join(WORK, "large")
    os.makedirs(folder, exist_ok=True)
    pak = os.path.join(WORK, "large.pak")
    page = os.path.join(WORK, "large.html")
    run(["compile", "--profile", "kestrel", "--quiet", "-o", pak] + large_ppds(folder))
    run(["html", "-o", page, pak])
    size = os.path.getsize(pak)
    last = size - 1
    headless_chromium.open_page(driver, page, timeout=120)
    # The scroll bar dragged to its end shows the last row.
    driver.execute_script("const h = document.getElementById('hex'); h.scrollTop = h.scrollHeight;")
    settle(driver)
    if last not in shown_bytes(driver):
        fail("large", "scrolled to the end, the last byte %d is not on screen (shown %s)" % (last, shown_bytes(driver)[-1:]))
    driver.execute_script("document.getElementById('hex').scrollTop = 0;")
    settle(driver)
    # The offset box, then a click on the byte, then Up from it.
    go = driver.find_element(By.ID, "goto")
    go.clear()
    go.send_keys(hex(last))
    go.send_keys(Keys.ENTER)
    check_shown_and_selected(driver, "going to the last byte", last)
    cells = driver.find_elements(By.CSS_SELECTOR, '#hex span[data-offset="%d"]' % last)
    if cells:
        cells[0].click()
        check_shown_and_selected(driver, "a click on the last byte", last)
        driver.switch_to.active_element.send_keys(Keys.ARROW_UP)
        check_shown_and_selected(driver, "Up from the last byte", last - 16)
        cursor = driver.execute_script("const c = document.querySelector('#hex span.cur'); return c && Number(c.dataset.offset)")
        if cursor != last - 16:
            fail("large", "Up from the last byte puts the cursor on %s, not %d" % (cursor, last - 16))
    # The last node of the last printer, from the top of the file.
    driver.execute_script("document.getElementById('hex').scrollTop = 0;")
    settle(driver)
    pointer = "/printers/%d" % (LARGE_PRINTERS - 1)
    node = driver.execute_script("""
        const top = document.querySelector('#tree li[data-path="' + arguments[0] + '"]');
        let t;
        while ((t = top.querySelector('li[aria-expanded="false"] > .n > .tw')) || top.getAttribute('aria-expanded') === 'false')
          (t || top.querySelector(':scope > .n > .tw')).click();
        const all = top.querySelectorAll('li[role=treeitem]:not([data-group])');
        const li = all[all.length - 1];
        return [li.dataset.path, Number(li.dataset.offset)];""", pointer)
    if not click_node(driver, node[0]):
        fail("large", "cannot click the node of %s" % node[0])
    else:
        tree, _ = selected(driver)
        if tree != [node[0]]:
            fail("large", "a click on %s selects %s" % (node[0], tree))
        check_shown_and_selected(driver, "a click on %s" % node[0], node[1])


def main():
    try:
        driver = headless_chromium.start()
    except headless_chromium.Unavailable as e:
        print("skipped: %s" % e)
        return SKIP
    os.makedirs(WORK, exist_ok=True)
    try:
        for layout in LAYOUTS:
            pak = os.path.join(WORK, layout + ".pak")
            page = os.path.join(WORK, layout + ".html")
            run(["compile", "--profile", layout, "-o", pak] + PPDS)
            run(["html", "-o", page, pak])
            doc = json.loads(run(["json", pak]))
            headless_chromium.open_page(driver, page)
            driver.get_log("browser")  # nothing before the page's own
            check_every_item_has_its_node(driver, layout, doc)
            headless_chromium.open_page(driver, page)
            driver.execute_script(EXPAND_ALL)
            check_clicks(driver, layout, doc)
            check_keyboard(driver, layout, doc)
            for entry in driver.get_log("browser"):
                fail(layout, "console: %s %s" % (entry.get("level"), entry.get("message")))
        check_large_file(driver)
        for entry in driver.get_log("browser"):
            fail("large", "console: %s %s" % (entry.get("level"), entry.get("message")))
    finally:
        headless_chromium.stop(driver)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
