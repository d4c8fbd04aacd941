# `cpack -G DEB` in the build folder makes the Debian package; its dependencies are
# worked out from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME rt519)
set(CPACK_PACKAGE_VENDOR "RT519 companion developers")
set(CPACK_PACKAGE_CONTACT "RT519 companion developers <rt519@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC companion of the Kelvatron RT519 meter-verification instrument")
set(CPACK_PACKAGE_DESCRIPTION
"Reads the Kelvatron RT519 portable reference instrument over a serial
line (meters, verification results and load profiles), writes it the
list of meters to verify, and keeps everything in a local archive that
can be sorted, edited, queried, printed, charted, reported, exported and
imported, in Russian or English.

Start it from the applications menu (RT519 Companion) or with
rt519-start; its work folder is ~/RT519 (RT519_HOME overrides it).
To reach the instrument on a serial port (ttyS*, ttyUSB*, ttyACM*) your
user must be in the dialout group: sudo adduser $USER dialout, then log
in again. rt519-emu emulates the instrument on a pseudo-terminal for
trying the program without one.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt SQLite driver is a plugin, invisible to dpkg-shlibdeps; Qt's own Russian texts
# (message box buttons, file and print dialogs) are data files.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
