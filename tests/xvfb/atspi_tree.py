"""What the Xvfb tests see of the accessibility bus (AT-SPI): the tree below a node, the
top-level windows of every application, and a window found by its caption."""
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402,F401  (re-exported for the test scripts)

# Deep enough for the window's controls and the folder chooser's file-name box.
MAX_DEPTH = 14


def walk(node, depth=0):
    yield node
    if depth >= MAX_DEPTH:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def windows():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        for j in range(app.get_child_count()):
            win = app.get_child_at_index(j)
            if win is not None:
                yield win


def find_window(caption):
    return next((w for w in windows() if w.get_name() == caption), None)
