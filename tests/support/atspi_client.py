#!/usr/bin/python3
# An assistive technology client of the accessibility bus, for the window tests and the bench:
# finds the program's application by name, reads its console as a text, follows its events and
# its caret while keys are sent to the window with xdotool. Prints "ok <what>" for each check
# passed and ends with code 1 at the first that fails.
#
# usage: atspi_client.py console APP | alert APP CAPTION | reader APP | bench APP ROUNDS
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LINE = 81


def fail(what):
    print("FAIL " + what, flush=True)
    sys.exit(1)


def pump(seconds, until=lambda: False):
    """Runs the client's main context until the condition holds or the time is up."""
    ctx = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if until():
            return True
        # Waits for the next event, or a short while.
        tick = GLib.timeout_source_new(20)
        tick.set_callback(lambda *_: False)
        tick.attach(ctx)
        ctx.iteration(True)
        tick.destroy()
    return until()


def find_app(name, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    fail("no application named %s on the bus" % name)


def terminal_of(app):
    for win in app:
        if win.getRole() == pyatspi.ROLE_FRAME:
            for child in win:
                if child.getRole() == pyatspi.ROLE_TERMINAL:
                    return win, child
    fail("no frame holding a terminal")


def row(text, r):
    return text.getText(r * LINE, r * LINE + 80).rstrip()


def wait_row(text, r, want, seconds=30):
    if not pump(seconds, lambda: row(text, r) == want):
        fail("row %d reads %r, not %r" % (r, row(text, r), want))


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "80"] + list(names), check=True)


class Events:
    def __init__(self):
        self.seen = []
        # One plain function, kept here: the registry does not hold on to a bound method.
        self.listener = lambda e: self.on_event(e)
        pyatspi.Registry.registerEventListener(self.listener, "object:text-changed:insert",
                                               "object:text-changed:delete",
                                               "object:text-caret-moved")

    def on_event(self, e):
        try:
            if e.source is not None and e.source.getRole() == pyatspi.ROLE_TERMINAL:
                self.seen.append((e.type, e.detail1, e.detail2, e.any_data, time.monotonic()))
        except Exception as x:
            print("event %s: %s" % (e.type, x), flush=True)


def console(name):
    app = find_app(name)
    if app.getRole() != pyatspi.ROLE_APPLICATION:
        fail("the application object has role %s" % app.getRoleName())
    frame, term = terminal_of(app)
    text = term.queryText()
    if text.characterCount != 25 * LINE:
        fail("the text has %d characters" % text.characterCount)
    wait_row(text, 0, "Projeto ARAUTO - HEXAFALA - v 1.2", 10)
    print("ok   the application %s, its frame %r and the title row" % (app.name, frame.name))
    states = frame.getState()
    for s in (pyatspi.STATE_ENABLED, pyatspi.STATE_SENSITIVE, pyatspi.STATE_SHOWING,
              pyatspi.STATE_VISIBLE):
        if not states.contains(s):
            fail("the frame lacks the state %s" % s)
    wait_row(text, 22, "Mergulhe nas suas dúvidas e tecle Enter:")
    print("ok   the question prompt")

    # The client's own copy of the screen, kept up to date by the events alone.
    events = Events()
    mirror = list(text.getText(0, -1))
    pump(1.0)  # the bridge hears of the new listeners
    base = 23 * LINE
    keys("A", "ccedilla", "a", "o")
    wait_row(text, 23, "Açao", 15)
    # Events wait in the client's queue while it reads: until the last caret move is seen.
    pump(5, lambda: any(e[0].startswith("object:text-caret-moved") and e[1] == base + 4
                        for e in events.seen))
    if text.caretOffset != base + 4:
        fail("caret at %d after typing, not %d" % (text.caretOffset, base + 4))
    last_delete = None
    carets = []
    for kind, start, length, data, _ in events.seen:
        if kind.startswith("object:text-changed:delete"):
            if "".join(mirror[start:start + length]) != data:
                fail("removed %r at %d, the copy held %r" % (data, start,
                                                              "".join(mirror[start:start + length])))
            last_delete = (start, length)
        elif kind.startswith("object:text-changed:insert"):
            if last_delete != (start, length):
                fail("an insert at %d (%d) not after the removal of the same span" % (start, length))
            mirror[start:start + length] = list(data)
            last_delete = None
            if length >= 25 * LINE:
                fail("the whole screen was sent for one change")
        elif kind.startswith("object:text-caret-moved"):
            carets.append(start)
    if "".join(mirror) != text.getText(0, -1):
        fail("the copy kept by the events differs from the text")
    if carets != sorted(carets) or not carets or carets[-1] != base + 4:
        fail("caret moves %s" % carets)
    print("ok   %d events, in order: the copy they keep is the screen; carets %s" %
          (len(events.seen), carets))

    # The keys are told to clients too; one that asks for them to be kept from the program does
    # not stop them.
    told = []

    def on_key(e):
        told.append((e.id, e.event_string))
        return True

    pyatspi.Registry.registerKeystrokeListener(on_key, mask=pyatspi.allModifiers(),
                                               kind=(pyatspi.KEY_PRESSED_EVENT,))
    pump(1.0)
    keys("Left", "Left")
    if not pump(5, lambda: text.caretOffset == base + 2):
        fail("caret at %d after two Left keys" % text.caretOffset)
    if not pump(5, lambda: [k for k in told if k[0] == 0xFF51] == [(0xFF51, "Left")] * 2):
        fail("the Left keys told to the client: %s" % told)
    pyatspi.Registry.deregisterKeystrokeListener(on_key, mask=pyatspi.allModifiers(),
                                                 kind=(pyatspi.KEY_PRESSED_EVENT,))
    keys("Home")
    if not pump(5, lambda: text.caretOffset == base):
        fail("caret at %d after Home" % text.caretOffset)
    print("ok   the caret follows Left and Home; the keys are told to a client, which cannot keep them")

    line, start, end = text.getTextAtOffset(base + 1, pyatspi.TEXT_BOUNDARY_LINE_START)
    if (start, end) != (base, base + LINE) or line.rstrip() != "Açao":
        fail("the line at the caret: %r %d %d" % (line, start, end))
    word, start, end = text.getTextAtOffset(22 * LINE + 10, pyatspi.TEXT_BOUNDARY_WORD_START)
    if word != "nas " or start != 22 * LINE + 9:
        fail("the word at row 22, column 10: %r %d" % (word, start))
    print("ok   a line and a word by their boundaries")

    fx, fy, fw, fh = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x0, y0, cw, ch = text.getCharacterExtents(base, pyatspi.DESKTOP_COORDS)
    x1, y1, _, _ = text.getCharacterExtents(base + 1 - 2 * LINE, pyatspi.DESKTOP_COORDS)
    if cw <= 0 or ch <= 0 or (x1 - x0, y0 - y1) != (cw, 2 * ch):
        fail("cell boxes %s %s" % ((x0, y0, cw, ch), (x1, y1)))
    if not (fx <= x0 and fy <= y0 and x0 + cw <= fx + fw and y0 + ch <= fy + fh) or fw != 80 * cw:
        fail("a cell %s outside the frame %s" % ((x0, y0, cw, ch), (fx, fy, fw, fh)))
    if text.getOffsetAtPoint(x1 + cw // 2, y1 + ch // 2, pyatspi.DESKTOP_COORDS) != base + 1 - 2 * LINE:
        fail("the offset at a cell's centre")
    print("ok   cell boxes and the offset at a point")


def alert(name, caption):
    app = find_app(name)
    found = []

    def look():
        for child in app:
            if child.getRole() == pyatspi.ROLE_ALERT:
                found[:] = [child]
                return True
        return False

    if not pump(20, look):
        fail("no alert appeared")
    box = found[0]
    words = box[0].queryText().getText(0, -1) if box.childCount else ""
    if box.name != caption or not words.startswith("O som não pode tocar"):
        fail("the alert reads %r: %r" % (box.name, words))
    print("ok   the message box as an alert: %r: %r" % (box.name, words))
    # The box is drawn in the program's window: give that window the focus, then close the box
    # with Enter.
    frame = next((w for w in app if w.getRole() == pyatspi.ROLE_FRAME), None)
    if frame is None:
        fail("no frame beside the alert")
    ids = []
    end = time.monotonic() + 10
    while not ids and time.monotonic() < end:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
        ids = [l.split()[0] for l in tree.splitlines() if ('"%s"' % frame.name) in l]
        if not ids:
            time.sleep(0.1)
    if not ids:
        fail("no window named %r" % frame.name)
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=False)
    keys("Return")
    if not pump(10, lambda: not look()):
        fail("the alert stayed after the box was closed")
    print("ok   the alert goes with the box")


def reader(name):
    app = find_app(name)
    _, term = terminal_of(app)
    text = term.queryText()
    # Down stops the reading from the top; the caret is shown once the line has been spoken and
    # the reader waits for a key.
    keys("Down")
    if not pump(30, lambda: text.caretOffset % LINE == 0 and text.caretOffset > 0):
        fail("no caret on a line of the reader (at %d)" % text.caretOffset)
    first = text.caretOffset
    line = text.getTextAtOffset(first, pyatspi.TEXT_BOUNDARY_LINE_START)[0].rstrip()
    if not line:
        fail("the reader's current line (at %d) is blank" % first)
    keys("Down")
    if not pump(30, lambda: text.caretOffset == first + LINE):
        fail("the caret did not go down a line with Down (at %d)" % text.caretOffset)
    print("ok   the reader's current line is the caret's: %r, and Down moves it" % line)


def bench(name, rounds):
    """For bench_atspi: for each number k read from the standard input, the time the k-th text
    insertion arrived; then the round trip of reading a row."""
    app = find_app(name)
    _, term = terminal_of(app)
    text = term.queryText()
    events = Events()
    pump(1.0)
    print("ready", flush=True)
    for line in sys.stdin:
        if line.strip() == "done":
            break
        k = int(line)
        inserts = lambda: [e for e in events.seen if e[0].startswith("object:text-changed:insert")]
        if not pump(5, lambda: len(inserts()) >= k):
            fail("no event for change %d" % k)
        print("event %d %.6f" % (k, inserts()[k - 1][4]), flush=True)
    times = []
    for _ in range(rounds):
        t0 = time.monotonic()
        text.getText(0, LINE)
        times.append((time.monotonic() - t0) * 1000)
    print("roundtrip " + " ".join("%.4f" % t for t in times), flush=True)


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "console":
        console(sys.argv[2])
    elif mode == "alert":
        alert(sys.argv[2], sys.argv[3])
    elif mode == "reader":
        reader(sys.argv[2])
    elif mode == "bench":
        bench(sys.argv[2], int(sys.argv[3]))
    print("done", flush=True)
