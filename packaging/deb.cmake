# The Debian packages, made by `cpack -G DEB` in a build folder, split as Debian splits a
# library from its programs (the components of packaging/install.cmake), both under /usr:
#
#   tomehold       the programs: tomehold, thcheck, thbooks, the six demonstrations, their man pages,
#                  the user guide; its dependencies are the shared libraries the programs
#                  link, as dpkg-shlibdeps computes them
#   libkorva-dev   the library for programs of one's own: headers, static libraries, the
#                  CMake package and pkg-config files, the programming guide, the reference
#                  and the examples; it depends on the development files its libraries need
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tomehold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Tomehold authors")
set(CPACK_PACKAGE_CONTACT "Tomehold maintainers <maintainers@tomehold.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME tomehold)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
"book inventory keeper for the terminal
tomehold keeps a bookshop's inventory in a dBASE III table with an index on the
ISBN and one on the title, which refuse a book entered twice. It runs
full-screen in a terminal, with menus, a data-entry form and dialogs driven by
the keyboard and the mouse; thcheck checks and repairs its files, and thbooks
finds, lists, reports, edits, deletes, exports and imports the books from the
command line, beside a running tomehold.
.
The package also holds six demonstration programs of the KORVA library that
tomehold is built on; libkorva-dev has the library itself.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkorva-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# What the installed CMake package and pkg-config files name: Abseil for the table
# library, ncursesw for the terminal host.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libabsl-dev, libncurses-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "g++, cmake, pkgconf, libgtest-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"C++ library for character-cell user interfaces and dBASE III tables
KORVA is the C++ class library for character-cell user interfaces that
tomehold is built on: framed windows, push buttons, pick menus, forms,
scrolling lists, a text viewer and one polled event loop, on a stand-in for a
DOS PC with a terminal host and a scripted host for tests. Its table library
reads and writes dBASE III tables, their memo files and key index files, and
reads dBASE IV, FoxPro and Visual FoxPro tables with their memo files.
.
This package holds the headers, the static libraries, a CMake package and
pkg-config files, the programming guide, the reference of every public call
and the examples, among them the sources of the six demonstrations.")
include(CPack)
