# The Debian package, made by `cpack -G DEB` in a Release build: the installed
# files of the program, with dependencies computed from the libraries that the
# program really links. A package that the package manager updates carries no
# self-update marker: the install rules never write one.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velumetra)
# A semantic pre-release ("1.1.0-beta.1") would read as a Debian revision; "~"
# sorts it before the release, as the semantic order does.
string(REPLACE "-" "~" CPACK_PACKAGE_VERSION "${VELUMETRA_VERSION_TEXT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "${VELUMETRA_AUTHOR} <velumetra@quarnsby.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VELUMETRA_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flash your own affirmations on screen for a few milliseconds")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Velumetra shows a control window, in French, where you write short positive\n"
  "sentences, and a transparent, click-through layer over the screen on which\n"
  "one of them is flashed for a few milliseconds at a random moment and place.\n"
  "A tray icon shows or hides the control window, and the program can start at\n"
  "login.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The monospaced face the control window asks for first on Linux: its zero is dotted.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Files 0644 and folders 0755 whatever the build machine's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
