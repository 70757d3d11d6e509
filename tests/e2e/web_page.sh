#!/usr/bin/env bash
# The web page in Debian's chromium, headless: the picture against the native
# program's, keys, the end of a run and a new one, the query's messages, the
# controls, touch, installing, offline, the one-file page and its size.
set -u
bin=${1:?usage: web_page.sh path/to/crawlers}
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.bash
. "$here/e2e/lib.bash"
web=${CRAWLERS_WEB_DIR:-}
[ -n "$web" ] || skip_test "no browser build for this build (sanitizers)"
need_tools emcc node
[ -x /usr/bin/chromium ] || skip_test "chromium is not installed"
[ -d "$here/web/node_modules/puppeteer-core" ] ||
  skip_test "puppeteer-core is not installed (scripts/install-deps runs npm ci in tests/web)"
[ -f "$web/index.html" ] && [ -f "$web/crawlers.wasm" ] || skip_test "no page in $web (make web)"
export LC_ALL=C.UTF-8
node "$here/web/web_page_test.js" "$bin" "$web"
