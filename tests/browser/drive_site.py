#!/usr/bin/env python3
"""Opens the documentation site in headless chromium and searches it as a reader would.

Starts `chromium --headless --remote-debugging-pipe` (the DevTools protocol as NUL-terminated JSON
on the browser's file descriptors 3 and 4: no port, nothing fetched), opens DIR/index.html from the
file system, types TEXT into the search box, clicks the first result that names FIELD and checks
that the browser landed on FIELD's anchor: the URL's fragment is the link's, and the element with
that id is the page's target and contains FIELD. With --parent, then follows the link to the file
the field's key refers to and checks that page.

    drive_site.py --site DIR --type TEXT --field FIELD [--page PAGE.html] [--parent PAGE.html]
                  [--screenshots DIR] [--chromium PROGRAM] [--timeout SECONDS]

Exit status 0 when every check holds, 1 when one fails, 2 when the browser cannot be started.
The browser and all its processes are killed on every way out.
"""

import argparse
import base64
import fcntl
import json
import os
import pathlib
import select
import shutil
import signal
import sys
import tempfile
import time


class Failure(Exception):
    """A check of the site that did not hold."""


class NoBrowser(Exception):
    """The browser is missing or did not start."""


class Timeout(Exception):
    """The browser did not answer in time."""


class Browser:
    """One headless chromium, driven over its debugging pipe; close() ends it and all it started."""

    def __init__(self, program, profile, log):
        # The pipe ends go to the browser as its descriptors 3 (it reads commands) and 4 (it
        # writes replies), first moved above 4 so that placing one never overwrites the other.
        commands_read, self._commands = os.pipe()
        self._replies, replies_write = os.pipe()
        child_in = fcntl_dup_above(commands_read, 10)
        child_out = fcntl_dup_above(replies_write, 10)
        for fd in (commands_read, replies_write):
            os.close(fd)
        log_fd = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        null_fd = os.open(os.devnull, os.O_RDONLY)
        arguments = [program, "--headless", "--remote-debugging-pipe",
                     # The pages are our own files; the sandbox needs user namespaces that a
                     # container or root lacks.
                     "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--no-default-browser-check", "--disable-extensions",
                     "--disable-background-networking", "--disable-sync", "--hide-scrollbars",
                     "--mute-audio", f"--user-data-dir={profile}", "about:blank"]
        try:
            # A session of its own, so that its renderers and helpers go with one kill.
            self.pid = os.posix_spawnp(program, arguments, os.environ, setsid=True, file_actions=[
                (os.POSIX_SPAWN_DUP2, null_fd, 0), (os.POSIX_SPAWN_DUP2, log_fd, 1),
                (os.POSIX_SPAWN_DUP2, log_fd, 2), (os.POSIX_SPAWN_DUP2, child_in, 3),
                (os.POSIX_SPAWN_DUP2, child_out, 4)])
        except OSError as error:
            raise NoBrowser(f"cannot start {program}: {error.strerror}") from None
        finally:
            for fd in (child_in, child_out, log_fd, null_fd):
                os.close(fd)
        self._buffer = b""
        self._next_id = 0
        self.session = None
        self.page_errors = []  # what the pages' scripts threw or failed to load, for a failure

    def close(self):
        try:
            self.send("Browser.close")
        except OSError:
            pass
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline and os.waitpid(self.pid, os.WNOHANG) == (0, 0):
            time.sleep(0.05)
        try:
            os.killpg(self.pid, signal.SIGKILL)  # whatever is left of its session
        except ProcessLookupError:
            pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        for fd in (self._commands, self._replies):
            os.close(fd)

    def send(self, method, params=None, session=None):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._commands, data):]
        return self._next_id

    def call(self, method, params=None, timeout=10, session=True):
        """Sends a command (to the attached page unless `session` is False); returns its result."""
        sent = self.send(method, params, self.session if session else None)
        deadline = time.monotonic() + timeout
        while True:
            message = self._read(deadline, method)
            if message.get("id") == sent:
                if "error" in message:
                    raise Failure(f"{method}: {message['error'].get('message')}")
                return message.get("result", {})
            if message.get("method") == "Runtime.exceptionThrown":
                details = message["params"]["exceptionDetails"]
                self.page_errors.append(f"a script threw {describe_exception(details)}")
            elif message.get("method") == "Log.entryAdded":  # a page or script that failed to load
                entry = message["params"]["entry"]
                if entry.get("level") == "error":
                    self.page_errors.append(f"{entry.get('text')} {entry.get('url', '')}".strip())

    def _read(self, deadline, waiting_for):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._replies], [], [], left)[0]:
                raise Timeout(f"no answer from the browser to {waiting_for}")
            chunk = os.read(self._replies, 1 << 16)
            if not chunk:
                raise NoBrowser("the browser closed its pipe (it crashed or exited)")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def open_page(self, timeout):
        # The first answer waits for the browser to start, slower on a busy machine.
        target = self.call("Target.createTarget", {"url": "about:blank"}, timeout * 3,
                           session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": 1100, "height": 760, "deviceScaleFactor": 1, "mobile": False})

    def evaluate(self, expression, timeout=10):
        reply = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                          timeout)
        if "exceptionDetails" in reply:
            raise Failure(f"the page threw: {describe_exception(reply['exceptionDetails'])}")
        return reply["result"].get("value")

    def wait_for(self, expression, what, timeout):
        """Evaluates `expression` until it is truthy and returns that; fails after `timeout`."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression, max(0.5, deadline - time.monotonic()))
                if value:
                    return value
            except (Failure, Timeout):
                pass  # a page being replaced has no context to evaluate in for a moment
            if time.monotonic() >= deadline:
                raise Failure(f"timed out after {timeout:g} s waiting for {what}")
            time.sleep(0.05)

    def navigate(self, url, timeout):
        self.call("Page.navigate", {"url": url})
        self.wait_until_loaded(url, timeout)

    def wait_until_loaded(self, url, timeout):
        self.wait_for(f"location.href === {json.dumps(url)} && document.readyState === 'complete'",
                      f"{url} to load", timeout)

    def click(self, selector, what):
        """Clicks the middle of the element, as a mouse would: the page's own handlers run."""
        point = self.evaluate(f"""(() => {{
            const element = document.querySelector({json.dumps(selector)});
            if (!element) return null;
            element.scrollIntoView({{block: 'center'}});
            const box = element.getBoundingClientRect();
            return [box.x + box.width / 2, box.y + box.height / 2];
        }})()""")
        if not point:
            raise Failure(f"no {what} to click")
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": point[0], "y": point[1],
                                                   "button": "left", "clickCount": 1})

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        pathlib.Path(path).write_bytes(base64.b64decode(data))
        print(f"drive_site: wrote {path}")


def describe_exception(details):
    return details.get("exception", {}).get("description") or details.get("text", "?")


def fcntl_dup_above(fd, lowest):
    return fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, lowest)


def follow_search(browser, site, arguments):
    index = (site / "index.html").as_uri()
    browser.navigate(index, arguments.timeout)
    for selector in ("input#search[type=search]", "ul#search-results"):
        if not browser.evaluate(f"!!document.querySelector({json.dumps(selector)})"):
            raise Failure(f"index.html has no {selector}")
    if arguments.screenshots:
        browser.screenshot(arguments.screenshots / "site-index.png")

    # Typed into the focused box: the browser fires the input event the page listens to.
    browser.evaluate("document.getElementById('search').focus()")
    browser.call("Input.insertText", {"text": arguments.type})
    typed = browser.evaluate("document.getElementById('search').value")
    if typed != arguments.type:
        raise Failure(f"the search box holds {typed!r} after typing {arguments.type!r}")

    # The first result naming the field, as a word of its text: a key named KeyIdMember is not
    # the field IdMember.
    pick = f"""(() => {{
        const field = {json.dumps(arguments.field.lower())};
        const links = [...document.querySelectorAll('#search-results li a')];
        const index = links.findIndex(a => {{
            const text = a.textContent.toLowerCase();
            for (let at = text.indexOf(field); at >= 0; at = text.indexOf(field, at + 1)) {{
                const word = c => c !== undefined && /[a-z0-9_]/.test(c);
                if (!word(text[at - 1]) && !word(text[at + field.length])) return true;
            }}
            return false;
        }});
        if (index < 0) return null;
        links[index].setAttribute('data-drive-site', 'pick');
        const link = links[index];
        return {{href: link.href, text: link.textContent.trim(), count: links.length}};
    }})()"""
    try:
        result = browser.wait_for(pick, f"a search result naming {arguments.field}",
                                  arguments.timeout)
    except Failure as failure:
        shown = browser.evaluate("[...document.querySelectorAll('#search-results li')]"
                                 ".map(li => li.textContent.trim()).slice(0, 10)")
        raise Failure(f"{failure}; the results after typing {arguments.type!r}: {shown}") from None
    print(f"drive_site: {result['count']} result(s) for {arguments.type!r}; following "
          f"{result['text']!r} ({result['href']})")
    if arguments.screenshots:
        browser.screenshot(arguments.screenshots / "site-search.png")

    target = result["href"]
    if "#" not in target:
        raise Failure(f"the result {result['text']!r} links to {target}, which names no anchor")
    page, anchor = target.split("#", 1)
    if arguments.page and pathlib.PurePosixPath(page).name != arguments.page:
        raise Failure(f"the result {result['text']!r} links to {page}, not {arguments.page}")
    browser.click("#search-results a[data-drive-site=pick]", "search result")
    browser.wait_until_loaded(target, arguments.timeout)
    landed = browser.evaluate(f"""(() => {{
        const id = decodeURIComponent(location.hash.slice(1));
        const element = document.getElementById(id);
        return {{id, found: !!element, target: !!element && element.matches(':target'),
                text: element ? element.textContent : ''}};
    }})()""")
    if not landed["found"]:
        raise Failure(f"{target}: the page has no element with the id {landed['id']!r}")
    if not landed["target"]:
        raise Failure(f"{target}: the element {landed['id']!r} is not the page's target")
    if arguments.field.lower() not in landed["text"].lower():
        raise Failure(f"{target}: the element {landed['id']!r} does not contain "
                      f"{arguments.field!r}: {landed['text'].strip()[:200]!r}")
    print(f"drive_site: landed on {anchor!r}, which holds {arguments.field}")
    if arguments.screenshots:
        # The browser puts the target at the top edge; the picture shows it amid its table.
        browser.evaluate(f"document.getElementById({json.dumps(landed['id'])})"
                         ".scrollIntoView({block: 'center'})")
        browser.screenshot(arguments.screenshots / "site-file-page.png")
    return landed["id"]


def follow_key(browser, anchor, arguments):
    """From the field's element, follows links to the parent file's page: straight there, or
    through a key or relation of the same page that the field lists as using it."""
    parent = json.dumps(arguments.parent)
    # Marks the link to click in the element with the id, and returns where it leads: one to the
    # parent's page when the element has one, else (when `hop`) one to an element of this page
    # that has such a link.
    mark = """(id, hop) => {
        const links = [...document.getElementById(id).querySelectorAll('a[href]')];
        const toParent = element => [...element.querySelectorAll('a[href]')].find(a =>
            new URL(a.href).pathname.split('/').pop() === %s);
        const here = a => new URL(a.href).pathname === location.pathname && a.hash;
        let link = toParent(document.getElementById(id));
        if (!link && hop) link = links.find(a => here(a) &&
            document.getElementById(decodeURIComponent(a.hash.slice(1))) &&
            toParent(document.getElementById(decodeURIComponent(a.hash.slice(1)))));
        if (!link) return null;
        for (const marked of document.querySelectorAll('[data-drive-site]'))
            marked.removeAttribute('data-drive-site');
        link.setAttribute('data-drive-site', 'next');
        return {href: link.href, text: link.textContent.trim(),
                id: here(link) ? decodeURIComponent(link.hash.slice(1)) : null};
    }""" % parent
    step = browser.evaluate(f"({mark})({json.dumps(anchor)}, true)")
    if not step:
        raise Failure(f"the field {arguments.field} links to no page {arguments.parent}, "
                      f"straight or through a key or relation of its page")
    if step["id"]:
        browser.click("a[data-drive-site=next]", f"link to {step['text']}")
        browser.wait_until_loaded(step["href"], arguments.timeout)
        print(f"drive_site: followed {step['text']!r} to {step['id']!r}")
        step = browser.evaluate(f"({mark})({json.dumps(step['id'])}, false)")
    browser.click("a[data-drive-site=next]", f"link to {arguments.parent}")
    browser.wait_until_loaded(step["href"], arguments.timeout)
    if "#" in step["href"] and not browser.evaluate(
            "!!document.getElementById(decodeURIComponent(location.hash.slice(1)))"):
        raise Failure(f"{step['href']}: the page has no element with that id")
    print(f"drive_site: followed {step['text']!r} to {step['href']}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", required=True, type=pathlib.Path)
    parser.add_argument("--type", required=True, help="what to type into the search box")
    parser.add_argument("--field", required=True, help="the field the search should lead to")
    parser.add_argument("--page", help="the page that should hold the field")
    parser.add_argument("--parent", help="the page the field's key should lead to")
    parser.add_argument("--screenshots", type=pathlib.Path, help="save pictures of each step here")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--timeout", type=float, default=10, help="seconds for each step")
    arguments = parser.parse_args()

    program = shutil.which(arguments.chromium)
    if not program:
        print(f"drive_site: {arguments.chromium} is not installed; scripts/setup installs it "
              f"(Debian's chromium package)", file=sys.stderr)
        return 2
    site = arguments.site.resolve()
    if not (site / "index.html").is_file():
        print(f"drive_site: {site} holds no index.html", file=sys.stderr)
        return 1
    if arguments.screenshots:
        arguments.screenshots.mkdir(parents=True, exist_ok=True)

    # Whatever hangs, the whole run ends: an alarm a little past every step's own timeout.
    def out_of_time(*_):
        raise Timeout("the whole run took too long")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    signal.alarm(int(arguments.timeout * 10) + 10)

    with tempfile.TemporaryDirectory(prefix="drive-site-") as scratch:
        log = pathlib.Path(scratch) / "chromium.log"
        browser = None
        try:
            browser = Browser(program, pathlib.Path(scratch) / "profile", log)
            try:
                browser.open_page(arguments.timeout)
                anchor = follow_search(browser, site, arguments)
                if arguments.parent:
                    follow_key(browser, anchor, arguments)
            finally:
                signal.alarm(0)  # closing has bounded waits of its own, and must not be cut
                browser.close()
        except Failure as failure:
            print(f"drive_site: FAILED: {failure}", file=sys.stderr)
            for error in browser.page_errors if browser else []:
                print(f"drive_site: the page said: {error}", file=sys.stderr)
            return 1
        except (NoBrowser, Timeout) as problem:
            print(f"drive_site: FAILED: {problem}", file=sys.stderr)
            tail = log.read_text(errors="replace")[-2000:] if log.exists() else ""
            if tail:
                print(f"drive_site: the browser's output ended with:\n{tail}", file=sys.stderr)
            return 2 if isinstance(problem, NoBrowser) else 1
        finally:
            signal.alarm(0)
    print("drive_site: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
