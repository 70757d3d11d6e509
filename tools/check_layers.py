#!/usr/bin/env python3
"""Fails when a file includes from a layer, or a host room, above its own, or
when a CMake target links one.

Layers, lowest first: compat, machine, runtime, app, host. A file under one
of those folders (or under tests/<layer>/) may include only its own layer and
those below. Inside host/ each folder is a room, ordered by HOST_ROOMS below
(host/README.md lists them in the same order): a room includes from itself
and the rooms before it, and its CMake target links only those, and only
what it includes. A test support header serves the lowest layer whose tests
include it and may include nothing above that; bench/ and fuzz/ sit where
OTHER_PLACES puts them. SDL headers belong to host/window alone, and not to
its public header window.h.

Every include is read: quoted or in angle brackets, relative to the file
(../runtime/x.h) or to the source root, in any C++ source or .inc file.

Usage: check_layers.py SOURCE_DIR | --self-test
"""

import os
import re
import shutil
import sys
import tempfile

LAYERS = ["compat", "machine", "runtime", "app", "host"]

# host/'s rooms, lowest first; "" is host/'s own files, the program's
# entries (main.cpp and the browser build's two). To move a room, move its
# line here and in host/README.md.
HOST_ROOMS = [
    "picture",
    "io",
    "keys",
    "script",
    "record",
    "cli",
    "front_end",
    "headless",
    "window",
    "terminal/render",
    "terminal",
    "run",
    "native",
    "web",
    "win32",
    "",
]

# Folders outside the layers, and the place each takes: the bare loop is
# built on the run time alone and the app tests include it; the benchmarks
# and fuzzers drive the whole program.
OTHER_PLACES = {
    "bench/bare_loop": "runtime",
    "bench/": "host/",
    "fuzz/": "host/",
}

# The CMake files that build the host's rooms.
HOST_CMAKE = ["host/CMakeLists.txt", "host/web/web.cmake", "host/win32/win32.cmake"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".inc", ".ipp", ".c", ".cc", ".cpp", ".cxx")


def room_prefix(room):
    return "host/" + room + "/" if room else "host/"


# Every place in one order, lowest first: the layers below host, then host's rooms.
PLACES = [layer + "/" for layer in LAYERS[:-1]] + [room_prefix(room) for room in HOST_ROOMS]


def place_name(index):
    return PLACES[index] if PLACES[index] != "host/" else "host/'s own files"


def place_of(path):
    """The place of a file (relative to the source root), or None when it
    is in none: the longest folder prefix that matches wins."""
    for prefix, place in sorted(OTHER_PLACES.items(), key=lambda item: -len(item[0])):
        if path.startswith(prefix):
            return PLACES.index(place if place.endswith("/") else place + "/")
    if path.startswith("tests/"):
        rest = path[len("tests/"):]
        top = rest.split("/", 1)[0]
        if top in LAYERS and "/" in rest:
            # A layer's tests may use all of it.
            return PLACES.index(top + "/") if top != "host" else PLACES.index("host/")
        return None
    best = None
    for index, prefix in enumerate(PLACES):
        if path.startswith(prefix) and (prefix != "host/" or "/" not in path[len("host/"):]):
            if best is None or len(prefix) > len(PLACES[best]):
                best = index
    return best


def includes(file):
    with open(file, encoding="utf-8", errors="replace") as f:
        return [(m.group(1), m.group(2).strip()) for m in INCLUDE.finditer(f.read())]


def resolve(root, path, kind, name):
    """The included file relative to the source root, as the compiler finds
    it: a quoted name beside the including file first, then from the root
    (and tests/ for a test's support headers). None for what lies outside
    the tree (the system's headers)."""
    candidates = []
    if kind == '"':
        candidates.append(os.path.join(os.path.dirname(path), name))
    candidates.append(name)
    if path.startswith("tests/"):
        candidates.append(os.path.join("tests", name))
    for candidate in candidates:
        normal = os.path.normpath(candidate).replace(os.sep, "/")
        if normal.startswith("../"):
            continue
        if os.path.exists(os.path.join(root, normal)):
            return normal
    # Not there: still judged by where the name points.
    if kind == '"' and name.startswith("."):
        normal = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
    else:
        normal = os.path.normpath(name).replace(os.sep, "/")
    return None if normal.startswith("../") else normal


def sources(root):
    for folder in LAYERS + ["tests", "bench", "fuzz"]:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(directory, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def check_includes(root):
    faults = []
    places = {}  # relative path -> place index
    for path in sources(root):
        place = place_of(path)
        if place is not None:
            places[path] = place
        elif path.startswith("host/"):
            faults.append(f"{path}: host/{os.path.dirname(path)[5:]}/ is in no room of HOST_ROOMS")

    # Support headers serve the lowest place that reaches them.
    changed = True
    while changed:
        changed = False
        for path, place in list(places.items()):
            for kind, name in includes(os.path.join(root, path)):
                target = resolve(root, path, kind, name)
                if target and target.startswith("tests/support/") and place_of(target) is None:
                    if places.get(target, len(PLACES)) > place:
                        places[target] = place
                        changed = True

    uses = {}  # relative path -> the files it includes
    for path, place in sorted(places.items()):
        uses[path] = []
        for kind, name in includes(os.path.join(root, path)):
            target = resolve(root, path, kind, name)
            where = place_of(target) if target else None
            if where is not None and where > place:
                faults.append(f"{path}: includes {name} from {place_name(where)}, above {place_name(place)}")
            if target:
                uses[path].append(target)
            if name.split("/")[-1].startswith("SDL"):
                in_window = path.startswith("host/window/") and not path.endswith("/window.h")
                if not (in_window or path.startswith("tests/host/")):
                    faults.append(f"{path}: includes {name}; only host/window/ sees SDL")
    return faults, uses


def cmake_commands(root, name, command):
    """Each call of a CMake command in file name: its arguments."""
    path = os.path.join(root, name)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    pattern = re.compile(r"\b" + command + r"\s*\(([^)]*)\)")
    return [m.group(1).split() for m in pattern.finditer(text)]


def check_links(root, uses):
    """Each host target links only its own room's lower neighbours (and the
    layers below host), and only rooms it includes from."""
    faults = []
    folders = {}  # target -> its folder, or the files of an executable
    for name in ["CMakeLists.txt"] + HOST_CMAKE:
        for args in cmake_commands(root, name, "crawlers_layer"):
            folders[args[0]] = args[1].rstrip("/") + "/"
    executables = {}
    for name in HOST_CMAKE:
        for args in cmake_commands(root, name, "add_executable"):
            executables[args[0]] = ["host/" + source for source in args[1:] if source.endswith(SOURCE_SUFFIXES)]

    def place(target):
        if target in executables:
            return PLACES.index("host/")
        return place_of(folders[target] + "x.cpp") if target in folders else None

    def files(target):
        if target in executables:
            return executables[target]
        return [p for p in uses if os.path.dirname(p) + "/" == folders[target]]

    for name in HOST_CMAKE:
        for args in cmake_commands(root, name, "target_link_libraries"):
            target, items = args[0], [a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]
            mine = place(target)
            if mine is None:
                continue
            for item in items:
                theirs = place(item)
                if theirs is None:
                    continue
                if theirs > mine:
                    faults.append(f"{name}: {target} links {item} from {place_name(theirs)}, "
                                  f"above {place_name(mine)}")
                elif item in folders and folders[item].startswith("host/") and theirs != mine:
                    used = any(t.startswith(folders[item]) and place_of(t) == theirs
                               for f in files(target) for t in uses.get(f, []))
                    if not used:
                        faults.append(f"{name}: {target} links {item} and includes nothing from it")
    return faults


def check_readme(root):
    """host/README.md lists the rooms in HOST_ROOMS's order."""
    path = os.path.join(root, "host/README.md")
    if not os.path.exists(path):
        return ["host/README.md: missing; it lists host's rooms"]
    with open(path, encoding="utf-8") as f:
        listed = re.findall(r"^- `([a-z0-9_]+)/`", f.read(), re.M)
    rooms = [room for room in HOST_ROOMS if room and "/" not in room]
    if listed != rooms:
        return [f"host/README.md lists the rooms as {', '.join(listed)}; the order is {', '.join(rooms)}"]
    return []


def check(root):
    faults, uses = check_includes(root)
    return faults + check_links(root, uses) + check_readme(root)


def self_test():
    """The checker must pass a clean tree and catch every planted fault."""
    def tree(files):
        root = tempfile.mkdtemp(prefix="layers-")
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return root

    readme = "".join(f"- `{room}/`\n" for room in HOST_ROOMS if room and "/" not in room)
    cmake = """crawlers_layer(crawlers_host_picture host/picture)
crawlers_layer(crawlers_host_io host/io)
crawlers_layer(crawlers_host_keys host/keys)
target_link_libraries(crawlers_host_keys PUBLIC crawlers_machine PRIVATE crawlers_host_io)
crawlers_layer(crawlers_host_terminal host/terminal)
target_link_libraries(crawlers_host_terminal PUBLIC crawlers_host_picture)
crawlers_layer(crawlers_host_run host/run)
crawlers_layer(crawlers_host_native host/native)
target_link_libraries(crawlers_host_native PUBLIC crawlers_host_terminal)
add_executable(crawlers main.cpp)
target_link_libraries(crawlers PRIVATE crawlers_host_run crawlers_host_native)
"""
    clean = {
        "machine/a.h": "#pragma once\n",
        "runtime/b.h": '#include "machine/a.h"\n#include <vector>\n',
        "runtime/tables.inc": '#include "machine/a.h"\n',
        "app/c.h": "#include <runtime/b.h>\n",
        "bench/bare_loop.h": '#include "runtime/b.h"\n',
        "bench/step_bench.cpp": '#include "host/run/run.h"\n',
        "host/README.md": readme,
        "host/CMakeLists.txt": cmake,
        "host/main.cpp": '#include "host/run/run.h"\n#include "host/native/native.h"\n',
        "host/picture/picture.h": '#include "machine/a.h"\n',
        "host/io/console.h": "#pragma once\n",
        "host/keys/keys.cpp": '#include "host/io/console.h"\n',
        "host/terminal/terminal.h": '#include "../picture/picture.h"\n#include "render/braille.h"\n',
        "host/terminal/render/braille.h": '#include "host/picture/picture.h"\n',
        "host/run/run.h": '#include "host/keys/keys.h"\n',
        "host/native/native.h": '#include "host/terminal/terminal.h"\n',
        "host/window/window.h": "#pragma once\n",
        "host/window/sdl_window.h": "#include <SDL.h>\n",
        "tests/app/bare_loop_test.cpp": '#include "bench/bare_loop.h"\n',
        "tests/runtime/b_test.cpp": '#include "support/run.h"\n',
        "tests/support/run.h": '#include "runtime/b.h"\n',
    }
    planted = [
        ("machine/a.h", '#include "runtime/b.h"\n'),
        ("machine/a.h", "#include <runtime/b.h>\n"),
        ("machine/a.h", '#include "../runtime/b.h"\n'),
        ("machine/a.h", '#include "machine/../app/c.h"\n'),
        ("machine/tables.inc", '#include "runtime/b.h"\n'),
        ("tests/machine/a_test.cpp", '#include "runtime/b.h"\n'),
        ("tests/support/run.h", '#include "host/cli/options.h"\n'),
        ("bench/bare_loop.h", '#include "host/picture/picture.h"\n'),
        ("tests/machine/a_test.cpp", '#include "bench/bare_loop.h"\n'),
        ("host/picture/picture.h", '#include "host/terminal/terminal.h"\n'),
        ("host/picture/picture.h", '#include "../terminal/terminal.h"\n'),
        ("host/io/console.h", '#include "host/front_end/front_end.h"\n'),
        ("host/keys/keys.cpp", "#include <host/run/run.h>\n"),
        ("host/terminal/render/braille.h", '#include "host/terminal/terminal.h"\n'),
        ("host/terminal/render/braille.h", '#include "../terminal.h"\n'),
        ("host/run/run.h", '#include "host/main.cpp"\n'),
        ("host/newroom/x.h", "#pragma once\n"),
        ("host/window/window.h", "#include <SDL.h>\n"),
        ("app/c.cpp", "#include <SDL2/SDL.h>\n"),
        ("host/CMakeLists.txt", cmake + "target_link_libraries(crawlers_host_picture PUBLIC crawlers_host_terminal)\n"),
        ("host/CMakeLists.txt", cmake + "target_link_libraries(crawlers_host_run PUBLIC crawlers_host_native)\n"),
        ("host/CMakeLists.txt", cmake + "target_link_libraries(crawlers_host_io PUBLIC crawlers_host_keys)\n"),
        ("host/CMakeLists.txt", cmake + "target_link_libraries(crawlers_host_terminal PUBLIC crawlers_host_keys)\n"),
        ("host/README.md", readme.replace("- `cli/`\n", "").replace("- `picture/`\n", "- `picture/`\n- `cli/`\n")),
    ]
    ok = True
    root = tree(clean)
    faults = check(root)
    shutil.rmtree(root)
    if faults:
        print("self-test: a clean tree was refused:", faults)
        ok = False
    for path, text in planted:
        files = dict(clean)
        # A source gets the include beside its own; a document is replaced.
        files[path] = text if path.endswith((".md", ".txt")) else files.get(path, "") + text
        root = tree(files)
        faults = check(root)
        shutil.rmtree(root)
        if not any(fault.startswith(path) for fault in faults):
            print(f"self-test: planted {text.strip().splitlines()[-1]} in {path} was not caught: {faults}")
            ok = False
    return 0 if ok else 1


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
