#!/usr/bin/python3
"""Drives the picresize windows as a user would, seeing them through the accessibility bus
(AT-SPI) and acting on them with the real X pointer and keyboard (xdotool, XTest).

Usage: drive_window.py COMMAND ARGS...
  click WINDOW ROLE NAME        clicks the middle of the control (ROLE: button, check)
  choose-folder TITLE PATH      in the folder chooser titled TITLE: types PATH into its
                                file-name box and presses Enter; waits until it is gone
  read-box TITLE                waits for the message box titled TITLE, prints its text
  list WINDOW                   prints the entries of the window's list, one per line
  wait-list WINDOW COUNT        waits until the list holds COUNT entries
  names WINDOW ROLE             prints the names of the window's controls of ROLE (button,
                                check, label), one per line

WINDOW and TITLE are window captions, matched exactly. Every wait gives up after
DRIVE_TIMEOUT seconds (default 60), with exit status 1."""
import os
import subprocess
import sys
import time

from atspi_tree import Atspi, find_window, walk

TIMEOUT = float(os.environ.get("DRIVE_TIMEOUT", "60"))
ROLES = {
    "button": Atspi.Role.PUSH_BUTTON,
    "check": Atspi.Role.CHECK_BOX,
    "label": Atspi.Role.LABEL,
}


class Failed(Exception):
    pass


def wait_for(what, probe):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    raise Failed(f"gave up waiting for {what}")


def find(win, role, name=None):
    for node in walk(win):
        if node.get_role() == role and (name is None or node.get_name() == name):
            return node
    return None


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def click_node(node):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    if box.width <= 0 or box.height <= 0:
        raise Failed(f"{node.get_name()!r} has no place on the screen")
    xdotool("mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2))
    xdotool("click", "1")


def x_window(caption):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{caption}$"],
                         capture_output=True, text=True)
    ids = out.stdout.split()
    return ids[0] if ids else None


def click(caption, role, name):
    win = wait_for(f"window {caption!r}", lambda: find_window(caption))
    node = wait_for(f"{role} {name!r}", lambda: find(win, ROLES[role], name))
    wait_for(f"{name!r} to be enabled",
             lambda: node.get_state_set().contains(Atspi.StateType.ENABLED))
    click_node(node)


def choose_folder(title, path):
    win = wait_for(f"the folder chooser {title!r}", lambda: find_window(title))
    xid = wait_for("the chooser's X window", lambda: x_window(title))
    # The chooser opens with the focus in its file-name box, as it does for a user.
    wait_for("the file-name box to take the focus",
             lambda: any(n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY)
                         and n.get_state_set().contains(Atspi.StateType.FOCUSED)
                         for n in walk(win)))
    xdotool("windowfocus", "--sync", xid)
    xdotool("type", "--delay", "20", path)
    # Typing opens the completer's popup; the first Enter may only close it.
    for _ in range(3):
        xdotool("key", "Return")
        try:
            wait_for_gone(title, 3)
            return
        except Failed:
            pass
    raise Failed(f"the folder chooser did not take {path!r}")


def wait_for_gone(caption, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if find_window(caption) is None:
            return
        time.sleep(0.1)
    raise Failed(f"{caption!r} is still open")


def read_box(title):
    win = wait_for(f"the message box {title!r}", lambda: find_window(title))
    labels = [n.get_name() for n in walk(win)
              if n.get_role() == Atspi.Role.LABEL and n.get_name()]
    print("\n".join(labels))


def entries(caption):
    win = find_window(caption)
    lst = find(win, Atspi.Role.LIST) if win else None
    if lst is None:
        return None
    return [lst.get_child_at_index(k).get_name() for k in range(lst.get_child_count())]


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    command, args = argv[1], argv[2:]
    try:
        if command == "click" and len(args) == 3:
            click(*args)
        elif command == "choose-folder" and len(args) == 2:
            choose_folder(*args)
        elif command == "read-box" and len(args) == 1:
            read_box(*args)
        elif command == "list" and len(args) == 1:
            print("\n".join(entries(args[0]) or []))
        elif command == "names" and len(args) == 2:
            win = wait_for(f"window {args[0]!r}", lambda: find_window(args[0]))
            print("\n".join(n.get_name() for n in walk(win)
                            if n.get_role() == ROLES[args[1]] and n.get_name()))
        elif command == "wait-list" and len(args) == 2:
            wait_for(f"{args[1]} entries",
                     lambda: len(entries(args[0]) or []) == int(args[1]))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Failed as failure:
        print(f"drive_window {command}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
