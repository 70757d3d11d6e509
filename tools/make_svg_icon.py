#!/usr/bin/env python3
"""The scalable icon: the PNG icon's pixels as SVG rectangles.

Reads ImageMagick's text dump of the 128 x 128 crop (convert ICON txt:-) on
standard input and writes an SVG whose every lit pixel is a square, runs of
one colour in a row merged, so the icon scales without blur. Written whole:
to a temporary name, then renamed.
"""
import os
import re
import sys
import tempfile


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: make_svg_icon.py OUTPUT.svg < icon.txt", file=sys.stderr)
        return 2
    pixel = re.compile(r"^(\d+),(\d+):.*#([0-9A-Fa-f]{6})")
    rows: dict[int, dict[int, str]] = {}
    width = height = 0
    for line in sys.stdin:
        m = pixel.match(line)
        if not m:
            continue
        x, y, colour = int(m.group(1)), int(m.group(2)), m.group(3).upper()
        width, height = max(width, x + 1), max(height, y + 1)
        if colour != "000000":
            rows.setdefault(y, {})[x] = colour
    if width == 0:
        print("make_svg_icon.py: no pixels read", file=sys.stderr)
        return 1
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>\n',
        f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width} {height}" '
        'shape-rendering="crispEdges">\n',
        f'<rect width="{width}" height="{height}" fill="#000000"/>\n',
    ]
    for y in sorted(rows):
        row = rows[y]
        x = 0
        while x < width:
            colour = row.get(x)
            if colour is None:
                x += 1
                continue
            start = x
            while x < width and row.get(x) == colour:
                x += 1
            parts.append(f'<rect x="{start}" y="{y}" width="{x - start}" height="1" fill="#{colour}"/>\n')
    parts.append("</svg>\n")
    folder = os.path.dirname(os.path.abspath(sys.argv[1]))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".icon-", suffix=".svg")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as out:
            out.write("".join(parts))
        os.chmod(temporary, 0o644)
        os.replace(temporary, sys.argv[1])
    except BaseException:
        os.unlink(temporary)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main())
