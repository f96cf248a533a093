#!/usr/bin/env python3
"""Makes doc/paktool-html.png, the picture of paktool html's page that the
README and doc/paktool-html.md show: the page of examples/sample.pak in
headless Chromium (Debian's chromium, chromium-driver and python3-selenium),
with the printer "Fieldfare CX 5600" found by the search box and selected: its
bytes keep their colours under the selection's tint and frame, the breadcrumb
names it, its UI block "Duplex" opened in the tree.

    doc/html-screenshot.py [PAKTOOL] [OUT.png]

PAKTOOL defaults to build/default/paktool, OUT.png to doc/paktool-html.png."""

import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "paktool"))
import headless_chromium  # noqa: E402


def main():
    paktool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "default", "paktool")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "doc", "paktool-html.png")
    with tempfile.TemporaryDirectory() as work:
        page = os.path.join(work, "sample.html")
        # Run from the source folder, so that the page names the file as the README does.
        subprocess.run([paktool, "html", "-o", page, "examples/sample.pak"], cwd=ROOT, check=True)
        try:
            driver = headless_chromium.start(1400, 860)
        except headless_chromium.Unavailable as e:
            sys.exit("doc/html-screenshot.py: %s" % e)
        try:
            from selenium.webdriver.common.by import By
            from selenium.webdriver.common.keys import Keys
            headless_chromium.open_page(driver, page)
            # A UI block of the printer opened in the tree, then the printer itself selected.
            driver.execute_script("""
                const li = document.querySelector('#tree li[data-path="/printers/1"]');
                li.querySelector('.twisty').click();""")
            for pointer in ("/printers/1/descriptorSegment", "/printers/1/uiBlocks"):
                driver.execute_script("""
                    document.querySelector('#tree li[data-path="' + arguments[0] + '"]').querySelector('.twisty').click();""",
                                      pointer)
            search = driver.find_element(By.ID, "search")
            search.send_keys("Fieldfare CX 5600")
            driver.execute_script("return new Promise((done) => setTimeout(done, 400))")
            search.send_keys(Keys.ENTER)
            driver.execute_script("document.activeElement.blur()")
            driver.execute_script("return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50)))")
            driver.save_screenshot(out)
            problems = driver.get_log("browser")
        finally:
            headless_chromium.stop(driver)
    if problems:
        sys.exit("doc/html-screenshot.py: the page wrote to the console: %s" % problems)
    print(out)


if __name__ == "__main__":
    main()
