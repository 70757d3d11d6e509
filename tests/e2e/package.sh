#!/usr/bin/env bash
# The Debian package as `make package` builds it: the files it holds (the same
# ones `make install` installs), its control fields, lintian, the desktop
# entry and AppStream validators, the icons drawn by the program, and the
# xscreensaver settings file's options as the program takes them.
set -u
bin=${1:?usage: package.sh path/to/crawlers}
build=$(cd "$(dirname "$bin")" && pwd)
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools cpack dpkg-deb lintian desktop-file-validate appstreamcli identify python3
[ -f "$build/CPackConfig.cmake" ] || skip_test "no CPack configuration in $build"

work=$(e2e_scratch)

# A package of its own in a scratch folder, so a `make package` beside it is
# not disturbed.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail_now "cpack"; }
version=$("$bin" --version | awk '{print $2}')
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ "$(basename "$deb")" = "crawlers_${version}_$(dpkg --print-architecture).deb" ] ||
  fail_now "package file '$deb'"

# Exactly these files, no more.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$work/files"
sort >"$work/expected" <<'FILES'
usr/bin/crawlers
usr/lib/crawlers/modules/record_gif.so
usr/lib/crawlers/modules/record_video.so
usr/lib/crawlers/modules/record_webp.so
usr/lib/crawlers/modules/window.so
usr/share/applications/crawlers.desktop
usr/share/doc/crawlers/changelog.gz
usr/share/doc/crawlers/copyright
usr/share/icons/hicolor/128x128/apps/crawlers.png
usr/share/icons/hicolor/16x16/apps/crawlers.png
usr/share/icons/hicolor/256x256/apps/crawlers.png
usr/share/icons/hicolor/32x32/apps/crawlers.png
usr/share/icons/hicolor/48x48/apps/crawlers.png
usr/share/icons/hicolor/64x64/apps/crawlers.png
usr/share/icons/hicolor/scalable/apps/crawlers.svg
usr/share/man/man1/crawlers.1.gz
usr/share/metainfo/org.example.crawlers.metainfo.xml
usr/share/xscreensaver/config/crawlers.xml
FILES
diff -u "$work/expected" "$work/files" >&2 || fail "the package's files differ from the list"

# `make install` puts the same files under its prefix.
cmake --install "$build" --prefix "$work/inst/usr" >/dev/null 2>&1 || fail "cmake --install"
(cd "$work/inst" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
diff -u "$work/files" "$work/installed" >&2 || fail "make install installs other files than the package holds"

# Control fields: the version the program reports, dependencies from the
# libraries it links, a section that does not want /usr/games.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = crawlers ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), the program says $version"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
for lib in libsdl2 libpng16 libc6 zlib1g; do
  field Depends | grep -q "$lib" || fail "Depends lacks $lib: $(field Depends)"
done

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr/share

# The changelog's newest entry is this version; the compressed files carry
# no time stamp (bytes 4..7 of a gzip header).
zcat "$root/doc/crawlers/changelog.gz" | head -n 1 | grep -q "^crawlers ($version) " ||
  fail "changelog's first entry is not $version"
for gz in "$root/doc/crawlers/changelog.gz" "$root/man/man1/crawlers.1.gz"; do
  [ "$(od -An -tx1 -j4 -N4 "$gz" | tr -d ' ')" = 00000000 ] || fail "$gz has a time stamp"
done
zcat "$root/man/man1/crawlers.1.gz" | grep -q '^\.TH CRAWLERS 1' || fail "the man page is not crawlers(1)"

# Lintian: no error and no warning (the README says which notes remain).
lintian --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1
grep -E '^[EW]: ' "$work/lintian.txt" >&2 && fail "lintian reports errors or warnings"

desktop-file-validate "$root/applications/crawlers.desktop" >&2 || fail "desktop-file-validate"
grep -qx 'Exec=crawlers' "$root/applications/crawlers.desktop" || fail "the desktop entry runs something else"
appstreamcli validate --no-net "$root/metainfo/org.example.crawlers.metainfo.xml" >"$work/as.txt" 2>&1 ||
  { cat "$work/as.txt" >&2; fail "appstreamcli validate"; }

# The copyright file says what the shipped binary is, and the metadata
# agrees with it: a program that maps x264 (through libavcodec) makes the
# package GPL-2+ as a whole; the metadata file's own licence is the one the
# copyright file gives it.
gpl=no
while read -r elf; do
  ldd "$elf" 2>/dev/null | grep -q 'libx264' && gpl=yes
done < <(find "$work/root" -type f \( -name crawlers -o -name '*.so' \))
python3 - "$root/doc/crawlers/copyright" "$root/metainfo/org.example.crawlers.metainfo.xml" "$gpl" <<'PY' ||
import re, sys
import xml.etree.ElementTree as ET
copyright_text, meta, gpl = open(sys.argv[1]).read(), ET.parse(sys.argv[2]).getroot(), sys.argv[3] == "yes"
paragraphs = [dict(re.findall(r"^([A-Za-z-]+):[ \t]*(.*)$", p, re.M)) for p in copyright_text.split("\n\n")]
header, files = paragraphs[0], [p for p in paragraphs if "Files" in p]
spdx = {"Expat": "MIT", "GPL-2+": "GPL-2.0-or-later", "FSFAP": "FSFAP"}
whole = header.get("License", "")
assert not gpl or whole == "GPL-2+", f"the binary links x264, yet the package's licence is '{whole}'"
named = {spdx.get(p["License"], p["License"]) for p in files} | ({spdx.get(whole, whole)} if whole else set())
project = set(re.split(r"\s+AND\s+", meta.findtext("project_license")))
assert project == named - {"FSFAP"}, f"project_license {project} against the copyright file's {named}"
covering = [p["License"] for p in files if "metainfo.xml" in p["Files"]]
assert covering == [meta.findtext("metadata_license")], f"metadata licence against {covering}"
PY
  fail "the copyright file and the metadata disagree"

# Each icon is its folder's size and shows crawlers, not a black square.
for size in 16 32 48 64 128 256; do
  icon=$root/icons/hicolor/${size}x${size}/apps/crawlers.png
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $size is $(identify -format '%wx%h' "$icon")"
  [ "$(identify -format '%k' "$icon")" -ge 4 ] || fail "icon $size shows no crawlers"
done
# The scalable icon is the 128-pixel icon's pixels as squares.
python3 - "$root/icons/hicolor/scalable/apps/crawlers.svg" <<'PY' || fail "the scalable icon is no SVG of the picture"
import sys
import xml.etree.ElementTree as ET
svg = ET.parse(sys.argv[1]).getroot()
assert svg.tag == "{http://www.w3.org/2000/svg}svg" and svg.get("viewBox") == "0 0 128 128"
lit = [r for r in svg if r.get("fill") not in (None, "#000000")]
assert len({r.get("fill") for r in lit}) >= 4 and len(lit) > 100, f"{len(lit)} lit squares"
PY

# The settings file is xscreensaver's XML, and every option it can pass
# (the command's own, each setting's) is one the program takes.
python3 - "$root/xscreensaver/config/crawlers.xml" >"$work/args" <<'PY' || fail "crawlers.xml is not well-formed"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "crawlers"
assert root.find("command") is not None and root.find("_description") is not None
# The settings program's own rules: only its widgets; ids unique; a select
# has labelled options and exactly one, its default, that passes nothing;
# a number's default lies in its range.
widgets = {"screensaver", "command", "number", "select", "option", "boolean", "string", "file",
           "hgroup", "vgroup", "xscreensaver-text", "xscreensaver-image", "xscreensaver-updater", "video", "_description"}
ids = [e.get("id") for e in root.iter() if e.get("id")]
assert len(ids) == len(set(ids)), f"ids used twice: {ids}"
for e in root.iter():
    assert e.tag in widgets, f"<{e.tag}> is no widget of the settings program"
    if e.tag == "select":
        options = e.findall("option")
        assert all(o.get("id") and o.get("_label") for o in options), f"select {e.get('id')}: an option unlabelled"
        assert sum(1 for o in options if not o.get("arg-set")) == 1, f"select {e.get('id')}: not one default"
    if e.tag == "number":
        low, high, default = (float(e.get(k)) for k in ("low", "high", "default"))
        assert low <= default <= high, f"number {e.get('id')}: default outside its range"
assert {"count", "speed", "colours", "aspect"} <= set(ids), f"settings: {ids}"
for e in root.iter():
    for key in ("arg", "arg-set", "arg-unset"):
        if e.get(key) and e.tag != "command":
            print(e.get(key).replace("%", e.get("default", "1")))
PY
while read -r arg; do
  # shellcheck disable=SC2086
  "$bin" --display=headless --keys=1:STOP $arg </dev/null >/dev/null 2>"$work/err" ||
    fail "the program refuses '$arg': $(cat "$work/err")"
done <"$work/args"

finish_checks ok
