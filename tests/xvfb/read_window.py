#!/usr/bin/python3
"""Reads the picresize window through the accessibility bus (AT-SPI), as a screen reader
would, and compares it with an expected description.

Usage: read_window.py TIMEOUT-SECONDS EXPECTED.json

Found: the window by its caption; the entries of its list; the names that its text boxes
are announced by (their labels); the names of its buttons and check boxes. Text boxes,
buttons and check boxes are compared as sets, the list in order. Prints what it found as
JSON. Exit status 0 when it matches, 1 otherwise (also when the window never appears)."""
import json
import sys
import time

from atspi_tree import Atspi, find_window, walk


def wait_for_window(caption, deadline):
    while time.monotonic() < deadline:
        win = find_window(caption)
        if win is not None:
            return win
        time.sleep(0.2)
    return None


def describe(win):
    found = {"caption": win.get_name(), "list": [], "texts": [], "buttons": [],
             "checkBoxes": []}
    for node in walk(win):
        role = node.get_role()
        if role == Atspi.Role.LIST:
            found["list"] = [node.get_child_at_index(k).get_name()
                             for k in range(node.get_child_count())]
        elif role in (Atspi.Role.TEXT, Atspi.Role.ENTRY):
            found["texts"].append(node.get_name())
        elif role == Atspi.Role.PUSH_BUTTON:
            found["buttons"].append(node.get_name())
        elif role == Atspi.Role.CHECK_BOX:
            found["checkBoxes"].append(node.get_name())
    for key in ("texts", "buttons", "checkBoxes"):
        found[key].sort()
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[2], encoding="utf-8") as f:
        expected = json.load(f)
    for key in ("texts", "buttons", "checkBoxes"):
        expected[key].sort()
    win = wait_for_window(expected["caption"], time.monotonic() + float(sys.argv[1]))
    if win is None:
        print("the window did not appear on the accessibility bus", file=sys.stderr)
        return 1
    found = describe(win)
    print(json.dumps(found, ensure_ascii=False, indent=1))
    wrong = [key for key in expected if found.get(key) != expected[key]]
    for key in wrong:
        print(f"mismatch in {key}: expected {expected[key]!r}, found {found.get(key)!r}",
              file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
