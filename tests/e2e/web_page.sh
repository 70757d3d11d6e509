#!/usr/bin/env bash
# The page in Debian's chromium, headless: the picture against the native
# program's, keys, the end of a run and a new one, the query's messages.
set -u
bin=${1:?usage: web_page.sh path/to/crawlers}
here=$(cd "$(dirname "$0")/.." && pwd)
web=${CRAWLERS_WEB_DIR:-}
[ -n "$web" ] || { echo "skipped: no browser build for this build (sanitizers)"; exit 77; }
command -v emcc >/dev/null || { echo "skipped: emscripten is not installed"; exit 77; }
command -v node >/dev/null || { echo "skipped: node is not installed"; exit 77; }
[ -x /usr/bin/chromium ] || { echo "skipped: chromium is not installed"; exit 77; }
[ -d "$here/web/node_modules/puppeteer-core" ] ||
  { echo "skipped: puppeteer-core is not installed (scripts/install-deps runs npm ci in tests/web)"; exit 77; }
[ -f "$web/index.html" ] && [ -f "$web/crawlers.wasm" ] || { echo "skipped: no page in $web (make web)"; exit 77; }
export LC_ALL=C.UTF-8
exec node "$here/web/page_test.js" "$bin" "$web"
