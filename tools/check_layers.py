#!/usr/bin/env python3
"""Fails when a file includes from a layer above its own.

Layers, lowest first: compat, machine, runtime, app, host. A file under one of those
folders (or under tests/<layer>/) may include only its own layer and those
below. A test support header serves the lowest layer whose tests include it
and may include nothing above that. SDL headers belong to host/window alone,
and not to its public header window.h.

Usage: check_layers.py SOURCE_DIR | --self-test
"""

import os
import re
import sys
import tempfile

LAYERS = ["compat", "machine", "runtime", "app", "host"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
SOURCE_SUFFIXES = (".h", ".cpp")


def layer_of_include(path):
    top = path.split("/", 1)[0]
    return LAYERS.index(top) if top in LAYERS else None


def includes(file):
    with open(file, encoding="utf-8", errors="replace") as f:
        return [(m.group(1), m.group(2)) for m in INCLUDE.finditer(f.read())]


def sources_under(root, folder):
    base = os.path.join(root, folder)
    for directory, _, names in os.walk(base):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(directory, name)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def check(root):
    faults = []
    layer_files = {}  # relative path -> layer
    for index, layer in enumerate(LAYERS):
        for path in sources_under(root, layer):
            layer_files[path] = index
        for path in sources_under(root, os.path.join("tests", layer)):
            layer_files[path] = index

    # Support headers serve the lowest layer that reaches them.
    support_layer = {}
    changed = True
    while changed:
        changed = False
        users = list(layer_files.items()) + [("tests/" + p, l) for p, l in support_layer.items()]
        for path, layer in users:
            for _, name in includes(os.path.join(root, path)):
                if name.startswith("support/"):
                    if support_layer.get(name, len(LAYERS)) > layer:
                        support_layer[name] = layer
                        changed = True

    checked = dict(layer_files)
    for name, layer in support_layer.items():
        if os.path.exists(os.path.join(root, "tests", name)):
            checked["tests/" + name] = layer

    for path, layer in sorted(checked.items()):
        for kind, name in includes(os.path.join(root, path)):
            target = layer_of_include(name)
            if kind == '"' and target is not None and target > layer:
                faults.append(f"{path}: includes {name} from {LAYERS[target]}/, above {LAYERS[layer]}/")
            if name.split("/")[-1].startswith("SDL"):
                in_window = path.startswith("host/window/") and not path.endswith("/window.h")
                if not (in_window or path.startswith("tests/host/")):
                    faults.append(f"{path}: includes {name}; only host/window/ sees SDL")
    return faults


def self_test():
    """The checker must catch a planted upward include and pass a clean tree."""
    def tree(files):
        root = tempfile.mkdtemp(prefix="layers-")
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return root

    clean = {
        "machine/a.h": "#pragma once\n",
        "runtime/b.h": '#include "machine/a.h"\n',
        "host/window/window.h": "#pragma once\n",
        "host/window/sdl_window.h": "#include <SDL.h>\n",
        "tests/runtime/b_test.cpp": '#include "support/run.h"\n',
        "tests/support/run.h": '#include "runtime/b.h"\n',
    }
    planted = [
        ("machine/a.h", '#include "runtime/b.h"\n'),
        ("tests/support/run.h", '#include "host/cli/options.h"\n'),
        ("host/window/window.h", "#include <SDL.h>\n"),
        ("app/c.cpp", "#include <SDL2/SDL.h>\n"),
    ]
    ok = not check(tree(clean))
    if not ok:
        print("self-test: a clean tree was refused:", check(tree(clean)))
    for path, text in planted:
        faults = check(tree(dict(clean, **{path: text})))
        if not faults:
            print(f"self-test: planted {text.strip()} in {path} was not caught")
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
