# The Debian package (scripts/package): CPack's DEB generator over the
# install rules. Its dependencies come from dpkg-shlibdeps, which reads the
# libraries the commands link; none is listed here by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME affine-demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "affine-demo developers")
set(CPACK_PACKAGE_CONTACT "affine-demo developers <maintainers@users.noreply.c-seed-4168f883.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive demonstrator of affine image transformation")
set(CPACK_PACKAGE_DESCRIPTION
    "affine-demo shows a 16-colour picture with a frame cursor over it. Move, resize\nand turn the frame, fix it as the source, move it elsewhere, and the framed\nregion is copied into the new frame through the affine map between the two.\nThe program runs inside an emulated PC with a VGA adapter. The package holds\nthe window (affine-demo), a scripted runner that writes snapshots\n(affine-demo-headless) and the picture converter (affine-demo-pcx).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The menu entry is written at install time for the prefix it is installed
# under, so the package is staged with DESTDIR and the real prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)

include(CPack)
