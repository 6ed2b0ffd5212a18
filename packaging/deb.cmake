# The Debian package, made by `cpack -G DEB` in a build folder: tomehold, its demonstrations
# and the library for programs of one's own, installed under /usr. Its dependencies are the
# shared libraries the programs link, as dpkg-shlibdeps computes them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tomehold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Tomehold authors")
set(CPACK_PACKAGE_CONTACT "Tomehold maintainers <maintainers@tomehold.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "book inventory keeper for the terminal, and its UI library")
set(CPACK_PACKAGE_DESCRIPTION
"tomehold keeps a bookshop's inventory in a dBASE III table with an index on the
ISBN and one on the title, which refuse a book entered twice. It runs
full-screen in a terminal, with menus, a data-entry form and dialogs driven by
the keyboard and the mouse; thcheck checks and repairs its files.

The package also holds KORVA, the C++ class library for character-cell user
interfaces that tomehold is built on (framed windows, push buttons, pick menus,
forms, one polled event loop), with its headers, static libraries, a CMake
package and pkg-config files, and five demonstration programs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# For a program of one's own: the compiler, CMake, and what the terminal host links.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "g++, cmake, libncurses-dev, libgtest-dev")
include(CPack)
