#!/usr/bin/env python3
"""Writes the page as one HTML file that runs from disk (file://), where a
browser fetches nothing beside it: the scripts inlined, the wasm as base64
handed to the module (its wasmBinary option), the favicon as a data URL,
and nothing that only a web server can give (manifest, service worker).

usage: make_single_page.py PAGE_DIR OUTPUT.html"""

import base64
import os
import re
import sys


def main():
    page_dir, output = sys.argv[1], sys.argv[2]

    def read(name, mode="r"):
        with open(os.path.join(page_dir, name), mode) as f:
            return f.read()

    html = read("index.html")
    wasm = base64.b64encode(read("crawlers.wasm", "rb")).decode("ascii")
    favicon = base64.b64encode(read("favicon.png", "rb")).decode("ascii")

    def inline(match):
        script = read(match.group(1)).replace("</script", "<\\/script")
        return "<script>\n" + script + "\n</script>"

    html = re.sub(r'<link rel="(manifest|apple-touch-icon)"[^>]*>\n', "", html)
    html = html.replace('href="favicon.png"', 'href="data:image/png;base64,' + favicon + '"')
    wasm_script = ('<script>\nconst crawlersWasmBinary = Uint8Array.from(atob("' + wasm +
                   '"), (c) => c.charCodeAt(0));\n</script>\n')
    html = html.replace('<script src="web_page.js"></script>', wasm_script + '<script src="web_page.js"></script>')
    html, count = re.subn(r'<script src="([\w.-]+)"></script>', inline, html)
    if count != 2:
        sys.exit(f"make_single_page.py: {count} scripts in index.html, not web_page.js and crawlers.js")
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
