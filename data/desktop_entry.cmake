# Install-time part of the menu entry: it names the demo picture under the
# prefix the files are installed for (DESTDIR aside), quoted as a desktop
# entry's Exec line wants an argument quoted, as the picture to open when
# the entry is started with no file (%f: the file a file manager opens). Set before it runs:
# AFFINE_DATA_SOURCE_DIR, AFFINE_DATA_BINARY_DIR, AFFINE_DATADIR.
set(datadir "${CMAKE_INSTALL_PREFIX}/${AFFINE_DATADIR}")
set(picture "${datadir}/affine-demo/my.pcx")
# Inside double quotes \ " ` $ take a backslash; the value as a whole is a
# string in which a backslash is written twice, and % is written twice.
string(REPLACE "\\" "\\\\" quoted "${picture}")
string(REGEX REPLACE "([\"`$])" "\\\\\\1" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(AFFINE_DESKTOP_EXEC "affine-demo --default \"${quoted}\" %f")
configure_file("${AFFINE_DATA_SOURCE_DIR}/affine-demo.desktop.in"
               "${AFFINE_DATA_BINARY_DIR}/affine-demo.desktop" @ONLY)
file(INSTALL "${AFFINE_DATA_BINARY_DIR}/affine-demo.desktop" DESTINATION "${datadir}/applications")
