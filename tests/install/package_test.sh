#!/bin/bash
# Packs the build with CPack's DEB generator as scripts/package does and
# checks the package: dpkg-shlibdeps found the libraries the commands link,
# the files sit under /usr with the menu entry opening /usr's picture, and
# lintian reports no error.
#   package_test.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

if ! (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  exit 1
fi
deb=$(ls "$work"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
  grep -q "\(^\|, \)$library\( \|,\|$\)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for file in ./usr/bin/affine-demo ./usr/bin/affine-demo-headless ./usr/bin/affine-demo-pcx \
  ./usr/share/affine-demo/my.pcx ./usr/share/applications/affine-demo.desktop \
  ./usr/share/doc/affine-demo/copyright ./usr/share/man/man1/affine-demo.1.gz \
  ./usr/share/metainfo/affine-demo.metainfo.xml; do
  grep -qx -- "$file" "$work/files" || fail "the package lacks $file"
done
dpkg-deb -x "$deb" "$work/root"
grep -qx 'Exec=affine-demo --default "/usr/share/affine-demo/my.pcx" %f' \
  "$work/root/usr/share/applications/affine-demo.desktop" ||
  fail "the packaged menu entry does not open /usr/share/affine-demo/my.pcx"
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
  "$work/root/usr/share/metainfo/affine-demo.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.txt")"
# The web page goes in when the build names one.
if grep -q '^AFFINE_WEB_PAGE:FILEPATH=.' "$build/CMakeCache.txt"; then
  grep -qx ./usr/share/affine-demo/affine-demo.html "$work/files" || fail "the package lacks the web page"
fi
# lintian warns about running as root; only its own findings count.
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
exit $status
