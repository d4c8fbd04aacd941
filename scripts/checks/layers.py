#!/usr/bin/env python3
"""The layers of src/, checked on every include.

A folder uses only itself and the folders below it. Subsystems without windows come
first; windows (each subsystem's ui/ folder, widgets/, app/) sit on top of all of them.
A file outside ui/, widgets/ and app/ includes no header of Qt's window libraries.

    scripts/checks/layers.py [root]     exit 1 and one line per offence
"""
import os
import re
import sys

# Each layer may use the layers listed before it and its own folder, never one after it.
# Folders in one tuple stand side by side and do not use each other.
LAYERS = [
    ("common",),
    ("lang",),
    ("store",),
    ("device", "query", "external", "views", "team"),
    ("workspace",),
    ("common/ui",),
    ("widgets",),
    ("lang/ui", "store/ui", "device/ui", "query/ui", "external/ui", "views/ui", "team/ui"),
    ("workspace/ui",),
    ("app",),
]
RANK = {folder: rank for rank, layer in enumerate(LAYERS) for folder in layer}
WINDOW_FOLDERS = ("widgets", "app")
WINDOW_LIBRARIES = ("QtWidgets", "QtPrintSupport", "QtCharts", "QtGui")
QT_INCLUDE_ROOTS = ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6", "/usr/include/qt6")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def folder_of(path):
    """'store/ui/UCopy.h' -> 'store/ui', 'store/TDM.h' -> 'store'."""
    parts = path.split("/")
    if len(parts) > 2 and parts[1] == "ui":
        return parts[0] + "/ui"
    return parts[0]


def window_headers():
    names = set()
    for root in QT_INCLUDE_ROOTS:
        for library in WINDOW_LIBRARIES:
            folder = os.path.join(root, library)
            if os.path.isdir(folder):
                names.update(n for n in os.listdir(folder) if not n.endswith((".h", "Depends")))
                names.update(f"{library}/{n}" for n in os.listdir(folder))
    return names


def is_window_folder(folder):
    return folder.endswith("/ui") or folder in WINDOW_FOLDERS


def offences(src):
    windows = window_headers()
    if not windows:
        yield "no Qt window headers found to check against (is qt6-base-dev installed?)"
    for top, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(top, name), src)
            here = folder_of(path)
            if here not in RANK:
                yield f"src/{path}: the folder {here} has no place in the layers (scripts/checks/layers.py)"
                continue
            with open(os.path.join(src, path), encoding="utf-8") as f:
                text = f.read()
            for kind, header in INCLUDE.findall(text):
                if kind == "<":
                    if header in windows and not is_window_folder(here):
                        yield f"src/{path}: includes the window header <{header}> outside ui/, widgets/ and app/"
                    continue
                if header.endswith(".moc"):
                    continue
                if "/" not in header:
                    yield f'src/{path}: "{header}" does not name its folder'
                    continue
                there = folder_of(header)
                if there == here:
                    continue
                if there not in RANK:
                    yield f'src/{path}: "{header}" is in no known folder'
                elif RANK[there] >= RANK[here]:
                    yield f'src/{path}: {here} may not use {there} ("{header}")'


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    found = list(offences(os.path.join(root, "src")))
    for line in found:
        print(line)
    print(f"layers: {len(found)} offence(s)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
