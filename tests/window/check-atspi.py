# What a screen reader gets from the window, read through AT-SPI as Orca reads
# it, while a person works the window with the keyboard: check-atspi.py
# PROJECT1 WORKDIR. Run by check-atspi, which brings up the buses.
import os
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The per-interface getters are what Orca 43 calls; newer bindings mark them old.
warnings.simplefilter("ignore", DeprecationWarning)
program, work = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("check-atspi: FAILED:", what, file=sys.stderr)


def pump(seconds=0.0):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(what, find, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        pump(0.05)
    if os.environ.get("CHECK_ATSPI_SCREENSHOT"):  # where to save what the screen showed
        if "app" in globals():
            for top in children(app):
                print("window", role(top), top.get_name(), [s.value_nick for s in top.get_state_set().get_states()], file=sys.stderr)
                for n in descendants(top):
                    if n.get_state_set().contains(Atspi.StateType.FOCUSED):
                        print("focused:", role(n), n.get_name(), file=sys.stderr)
        subprocess.run(["sh", "-c", "xdotool getwindowfocus getwindowname >&2"])
        subprocess.run(["import", "-window", "root", os.environ["CHECK_ATSPI_SCREENSHOT"]])
    raise SystemExit(f"check-atspi: gave up waiting for {what}")


def children(node):
    try:
        return [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return []


def descendants(node):
    for child in children(node):
        if child is not None:
            yield child
            yield from descendants(child)


def role(node):
    """The node's role, or "" once it is gone: boxes close while being read."""
    try:
        return node.get_role_name()
    except GLib.Error:
        return ""


def name_of(node):
    try:
        return node.get_name() or ""
    except GLib.Error:
        return ""


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "50", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "50", text], check=True)


def focus(node):
    """Moves the focus to node, as a screen reader's own command does, and asks
    again until it is there."""
    asked = [time.monotonic() - 2]

    def focused():
        if node.get_state_set().contains(Atspi.StateType.FOCUSED):
            return True
        if time.monotonic() - asked[0] > 1:
            if not frame.get_state_set().contains(Atspi.StateType.ACTIVE):
                # No window manager runs here to give the window the focus
                # as it shows; a person would click it.
                window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app_process.pid)],
                                        capture_output=True, text=True).stdout.split()[0]
                subprocess.run(["xdotool", "windowfocus", "--sync", window])
            node.get_component_iface().grab_focus()
            asked[0] = time.monotonic()
        return False

    wait_for("the focus on " + node.get_name(), focused)


def press(button):
    """Gives the button the focus and presses Space, as a keyboard user does."""
    focus(button)
    key("space")


def text_of(node):
    t = node.get_text_iface()
    return t.get_text(0, t.get_character_count())


def write(name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


# The lists: Chinese, and a byte that is not UTF-8, so that characters and bytes differ.
latest = write("latest.txt", "第一行?id=1\n中文".encode() + b"\xff" + b"ab?id=2\nc?id=3\n")
# Long enough for the progress box to show.
with open(os.path.join(work, "big.txt"), "wb") as f:
    line = b"https://item.example.cn/item.htm?spm=a1z10.1-c.w4002&id=%d\n"
    f.write(b"".join(line % n for n in (2, *range(1_000_001, 5_000_000))))  # 4M lines; only 2 is in both
big = os.path.join(work, "big.txt")

heard = []


def on_event(event):
    heard.append((event.type, event.source.get_name() if event.source else "", event.detail1, event.detail2,
                  event.any_data if isinstance(event.any_data, str) else None))


listener = Atspi.EventListener.new(on_event)
for kind in ("object:text-changed:insert", "object:text-changed:delete", "object:text-caret-moved",
             "object:property-change:accessible-description"):
    listener.register(kind)

# Orca's timeout: libatspi's, which Orca 43 keeps. A question unanswered in
# 0.8 s makes Orca take the program for dead.
Atspi.set_timeout(800, 15000)
asked = []  # (event, seconds, error or None, characters read) for each time Orca would ask


def ask_as_orca(event):
    """What Orca 43 asks after a text change or a selection change: the whole
    text (isAutoTextEvent, after each typed key), then the selection and its
    text (updateCachedTextSelection)."""
    if event.source is None or role(event.source) != "text":
        return
    start = time.monotonic()
    error, read = None, 0
    try:
        text = event.source.get_text_iface()
        read = len(text.get_text(0, -1))
        selected = text.get_selection(0)
        if selected.start_offset != selected.end_offset:
            read += len(text.get_text(selected.start_offset, selected.end_offset))
    except GLib.Error as e:
        error = e.message
    asked.append((event.type, time.monotonic() - start, error, read))


orca = Atspi.EventListener.new(ask_as_orca)
for kind in ("object:text-changed:insert", "object:text-changed:delete", "object:text-selection-changed"):
    orca.register(kind)

environment = dict(os.environ)
if "ASAN_OPTIONS" in environment:
    # On a real display Qt's xcb plugin has libxkbcommon-x11 strndup() a
    # keymap name that is not NUL-terminated, which strndup allows and the
    # sanitizer's strict string checks report.
    environment["ASAN_OPTIONS"] += ":strict_string_checks=0"
app_process = subprocess.Popen([program], env=environment, stdout=open(os.path.join(work, "out.log"), "wb"),
                               stderr=open(os.path.join(work, "err.log"), "wb"))
try:
    if os.environ.get("CHECK_ATSPI_LATE"):
        # The window shows first; then the screen reader starts and says so.
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "提取最新宝贝地址"],
                       stdout=subprocess.DEVNULL, timeout=60, check=True)
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                        "string:ScreenReaderEnabled", "variant:boolean:true"],
                       stdout=subprocess.DEVNULL, timeout=30, check=True)

    def find_app():
        desktop = Atspi.get_desktop(0)
        return next((a for a in children(desktop) if a is not None and a.get_process_id() == app_process.pid), None)

    app = wait_for("the program on the accessibility bus", find_app)
    frame = wait_for("the window", lambda: next((c for c in children(app) if role(c) == "frame"), None))
    check(frame.get_name() == "提取最新宝贝地址", "the window's name: " + frame.get_name())

    def panes():
        found = [n for n in descendants(frame) if role(n) == "text"]
        return found if len(found) == 3 else None

    pane_latest, pane_previous, pane_new = wait_for("the three panes", panes)
    for pane, name in ((pane_latest, "最新下载的宝贝地址"), (pane_previous, "上次下载的宝贝地址"), (pane_new, "新的宝贝地址")):
        check(pane.get_name() == name, "a pane's name: " + pane.get_name())
        check(pane.get_text_iface() is not None and pane.get_editable_text_iface() is not None,
              name + ": no text or editable text interface")
        labels = [r.get_target(0).get_name() for r in pane.get_relation_set()
                  if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
        check(labels == [name], name + ": labelled by " + repr(labels))
        check(pane.get_state_set().contains(Atspi.StateType.EDITABLE), name + ": not editable")

    buttons = {(b.get_name(), b.get_description()): b for b in descendants(frame) if role(b) == "push button"}
    check(len(buttons) == 7, "seven buttons told apart by their descriptions: " + repr(sorted(buttons)))
    import_latest = buttons[("导入", "导入最新下载的宝贝地址")]
    import_previous = buttons[("导入", "导入上次下载的宝贝地址")]
    extract = next(b for (name, _), b in buttons.items() if name == "提取新的宝贝地址")

    def import_file(button, pane, path):
        """Presses the import button and types the path into the file dialog."""
        press(button)
        wait_for("the file dialog", lambda: next((c for c in children(app) if role(c) == "dialog"), None))
        pump(0.5)
        type_text(path)
        key("Return")

    # The import: the pane reads as characters, an invalid byte as U+FFFD.
    import_file(import_latest, pane_latest, latest)
    # The import ends each line with CR LF, as the panes always hold them.
    expected = "第一行?id=1\r\n中文\ufffdab?id=2\r\nc?id=3\r\n"
    wait_for("the imported text", lambda: pane_latest.get_text_iface().get_character_count() > 0)
    check(text_of(pane_latest) == expected, "the imported text reads " + repr(text_of(pane_latest)))
    # The end of the import is heard on the button that keeps the focus.
    told = "导入最新下载的宝贝地址；导入完毕，现有 3 行"
    wait_for("the import told", lambda: import_latest.get_description() == told)
    pump(0.3)
    # With its text, which Orca speaks; Qt 6.4 itself sends the object instead.
    check(any(h[0] == "object:property-change:accessible-description" and h[1] == "导入" and h[4] == told
              for h in heard), "no description change with its text was heard: " + repr(heard))
    check(import_latest.get_state_set().contains(Atspi.StateType.FOCUSED), "the import button lost the focus")
    text = pane_latest.get_text_iface()
    at_b = expected.index("b")  # 15 characters in; 23 bytes
    text.set_caret_offset(at_b)
    pump(0.2)
    check(text.get_caret_offset() == at_b, f"the caret offset is {text.get_caret_offset()}, not {at_b}")
    # Orca 43 asks by boundary; Qt 6.4 answers only that form.
    line = text.get_text_at_offset(at_b, Atspi.TextBoundaryType.LINE_START)
    check((line.content, line.start_offset, line.end_offset) == ("中文\ufffdab?id=2\r\n", 10, 22),
          "the line at the caret: " + repr((line.content, line.start_offset, line.end_offset)))
    char = text.get_text_at_offset(expected.index("\ufffd"), Atspi.TextBoundaryType.CHAR)
    check(char.content == "\ufffd", "the invalid byte reads " + repr(char.content))

    # Typing: the text and the events carry character offsets.
    focus(pane_latest)
    text.set_caret_offset(at_b)
    pump(0.2)
    heard.clear()
    type_text("Z")
    wait_for("the typed character", lambda: text_of(pane_latest) == expected[:at_b] + "Z" + expected[at_b:])
    pump(0.5)
    inserts = [h for h in heard if h[0] == "object:text-changed:insert"]
    check(inserts == [("object:text-changed:insert", "最新下载的宝贝地址", at_b, 1, "Z")],
          "the typed character was heard as " + repr(inserts))
    moves = [h for h in heard if h[0] == "object:text-caret-moved"]
    check(moves and moves[-1][2] == at_b + 1, "the caret move after typing was heard as " + repr(moves))
    key("BackSpace")
    wait_for("the deletion", lambda: text_of(pane_latest) == expected)
    pump(0.3)
    deletes = [h for h in heard if h[0] == "object:text-changed:delete"]
    check([d[2:4] for d in deletes] == [(at_b, 1)], "the deletion was heard as " + repr(deletes))

    # A long import: its box is a dialog with a named bar whose value can be read, and 取消.
    import_file(import_previous, pane_previous, big)

    def progress():
        # Only the windows that come and go: each call waits for the window's
        # next turn to handle events while the import runs. The box's parts
        # are read in the same turn, as it may be gone by the next one.
        for box in children(app):
            if role(box) not in ("frame", ""):
                parts = [(role(n), name_of(n), n) for n in descendants(box)]
                bars = [n for r, _, n in parts if r == "progress bar"]
                if bars:
                    try:
                        value = bars[0].get_value_iface()
                        return (role(box), box.get_description(), parts,
                                (value.get_current_value(), value.get_maximum_value()))
                    except GLib.Error:  # gone while being read: the next box, if any
                        pass
        return None

    box_role, box_description, parts, (current, maximum) = wait_for("the progress box", progress, 60)
    check(box_role == "dialog", "the progress box's role: " + box_role)
    check(box_description == "按 Esc 键可取消导入", "the progress box's description: " + box_description)
    check(("push button", "取消") in [p[:2] for p in parts], "取消 in the box: " + repr([p[:2] for p in parts]))
    check(("progress bar", "导入进度") in [p[:2] for p in parts], "the progress bar's name: " + repr([p[:2] for p in parts]))
    check(0 <= current <= maximum and maximum > 0, f"the bar's value: {current} of {maximum}")
    wait_for("the end of the import", lambda: pane_previous.get_text_iface().get_character_count() > 0, 120)

    # In the pane of 4M lines, typing and selecting all are answered as Orca
    # asks, within its timeout, with the lines around the caret, which the
    # pane's description names.
    focus(pane_previous)
    check(pane_previous.get_description() == "共 4000000 行，只读出光标附近的第 3999901 至 4000000 行",
          "the big pane's description: " + pane_previous.get_description())
    big_text = pane_previous.get_text_iface()
    heard.clear()
    asked.clear()
    # Waits for what Orca would hear, as Orca does, without asking the
    # program meanwhile: the editor copies a selection of 240 MB for the
    # primary selection before it reports it, which takes seconds here.
    def heard_as_orca(kind):
        return lambda: any(a[0] == kind for a in asked)

    type_text("Z")
    wait_for("the typed character", heard_as_orca("object:text-changed:insert"))
    check(big_text.get_text(0, -1).endswith("Z"), "the typed character is not at the window's end")
    key("BackSpace")
    wait_for("the deletion", heard_as_orca("object:text-changed:delete"))
    key("ctrl+a")
    wait_for("the selection", heard_as_orca("object:text-selection-changed"))
    pump(1)
    count = big_text.get_character_count()
    check(0 < count < 100_000, f"the big pane shows {count} characters")
    selection = big_text.get_selection(0)
    check((selection.start_offset, selection.end_offset) == (0, count),
          f"select all reads as {selection.start_offset}..{selection.end_offset} of {count}")
    kinds = [a[0] for a in asked]
    check("object:text-changed:insert" in kinds and "object:text-changed:delete" in kinds
          and "object:text-selection-changed" in kinds, "Orca's questions were not all asked: " + repr(kinds))
    check(all(a[2] is None for a in asked), "Orca's questions failed: " + repr([a for a in asked if a[2]]))
    print("check-atspi: Orca's questions in the pane of 4M lines:",
          ", ".join(f"{a[0].split(':')[-1]} {a[1] * 1000:.0f} ms ({a[3]} characters)" for a in asked))
    key("End")
    pump(0.3)

    # The summary box: its text can be read as it shows.
    press(extract)
    summary = wait_for("the summary box", lambda: next(
        (c for c in children(app) if role(c) != "frame" and
         any("执行完毕" in name_of(d) for d in descendants(c))), None), 60)
    said = " ".join(name_of(d) for d in descendants(summary) if role(d) == "label")
    check("最新下载的宝贝地址一共有 3 个" in said and "4000000 个" in said and "一共删除重复 1 个" in said
          and "新的宝贝地址有 2 个" in said, "the summary box reads " + repr(said))
    # Heard by its kind: a dialog, not an alert ("警告"), named as information.
    check((role(summary), name_of(summary)) == ("dialog", "信息：提取最新宝贝地址"),
          "the summary box is " + repr((role(summary), name_of(summary))))
    print("check-atspi: the summary box (" + role(summary) + ") reads", repr(said))
    key("Return")
    wait_for("the result", lambda: text_of(pane_new) != "")
    check(text_of(pane_new) == "第一行?id=1\r\nc?id=3\r\n", "the new list reads " + repr(text_of(pane_new)))
finally:
    app_process.terminate()
    try:
        app_process.wait(10)
    except subprocess.TimeoutExpired:
        app_process.kill()

if failures:
    sys.exit(f"check-atspi: {len(failures)} failed")
print("check-atspi: names, text, offsets, typing, progress and the summary read through AT-SPI")
