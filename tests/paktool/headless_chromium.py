"""Headless Chromium driven by WebDriver, for the tests of paktool html's page
and doc/html-screenshot.py: Debian's chromium, chromium-driver and
python3-selenium.

The browser is found from $CHROMIUM (or $CHROME_BIN) and the driver from
$CHROMEDRIVER, else as chromium / chromedriver on PATH. Start() raises
Unavailable, with a message that says what is missing, where any of them is
absent."""

import os
import shutil
import tempfile


class Unavailable(Exception):
    pass


def _find(env_names, program_names):
    for name in env_names:
        value = os.environ.get(name)
        if value:
            found = value if os.path.isabs(value) else shutil.which(value)
            return found if found and os.access(found, os.X_OK) else None
    for name in program_names:
        found = shutil.which(name)
        if found:
            return found
    return None


def start(width=1400, height=900):
    """A new headless Chromium with an empty profile of its own; the caller quits it.
    Its console messages are kept for driver.get_log("browser")."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        raise Unavailable("python3-selenium is not installed")
    browser = _find(["CHROMIUM", "CHROME_BIN"], ["chromium", "chromium-browser"])
    if not browser:
        raise Unavailable("chromium is not installed (or set CHROMIUM)")
    driver_path = _find(["CHROMEDRIVER"], ["chromedriver"])
    if not driver_path:
        raise Unavailable("chromium-driver is not installed (or set CHROMEDRIVER)")
    profile = tempfile.mkdtemp(prefix="paktool-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height)]:
        options.add_argument(arg)
    if os.geteuid() == 0:  # Chromium's sandbox refuses to run as root
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
    except Exception as e:  # a browser that does not start is one the host cannot run
        shutil.rmtree(profile, ignore_errors=True)
        raise Unavailable("chromium did not start: %s" % str(e).splitlines()[0] if str(e) else type(e).__name__)
    driver.paktool_profile = profile
    return driver


def stop(driver):
    profile = getattr(driver, "paktool_profile", None)
    driver.quit()
    if profile:
        shutil.rmtree(profile, ignore_errors=True)


def open_page(driver, path, timeout=30):
    """Loads the page from its file:// URL and waits until its script has drawn it. Returns the
    milliseconds from the start of the load until then, as the page measured them."""
    from selenium.webdriver.support.ui import WebDriverWait
    driver.get("file://" + os.path.abspath(path))
    WebDriverWait(driver, timeout).until(
        lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))
    return int(driver.execute_script("return document.documentElement.dataset.readyMs"))
