# What `cmake --install` puts where, in the GNUInstallDirs layout, and in which of the two
# Debian packages (packaging/deb.cmake) each part goes:
#
#   tomehold (component programs):
#   bin/                        tomehold, thcheck, thbooks and the six demonstration programs
#   share/man/man1/             their man pages, compressed; the demonstrations share formdemo.1
#   share/doc/tomehold/         the user guide, the pictures, copyright, changelog
#
#   libkorva-dev (component development):
#   include/korva/              the library's headers, the stand-in's and the table library's,
#                               as the sources include them ("korva/oio.h", "platform/host.h",
#                               "platform/scripted/scripted_host.h", "storage/dbtable.h"):
#                               -I include/korva
#   lib/                        libkorva.a, libkorva_platform.a (the stand-in), the hosts
#                               libkorva_terminal.a and libkorva_scripted.a, and
#                               libkorva_storage.a (the table and index files)
#   lib/cmake/korva/            the CMake package: find_package(korva) gives korva::korva,
#                               korva::platform, korva::platform_terminal,
#                               korva::platform_scripted and korva::storage
#   lib/TRIPLET/pkgconfig/      korva.pc, korva-terminal.pc, korva-scripted.pc,
#                               korva-platform.pc, korva-storage.pc, in the multiarch
#                               folder (x86_64-linux-gnu) as Debian keeps them; lib/pkgconfig
#                               where the compiler names no multiarch triplet
#   share/doc/libkorva-dev/     the programming guide and the architecture, the reference
#                               (reference/index.html), the examples (hello, dbf2csv, and the
#                               demonstrations' sources), copyright, changelog
include(CMakePackageConfigHelpers)

set(KORVA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/korva)
set(KORVA_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/korva)
set(KORVA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tomehold)
set(KORVA_DEV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/libkorva-dev)

# The programs.
install(TARGETS tomehold thcheck thbooks formdemo dialogdemo buttondemo manybuttons menudemo
                listdemo
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

# The man pages, compressed as Debian's man pages are (gzip -9n: no name, no time, the same
# bytes from every build); each demonstration's name is a link to the shared page.
set(man_pages tomehold thcheck thbooks formdemo)
set(man_out ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man_out})
set(man_files)
foreach(page IN LISTS man_pages)
    add_custom_command(OUTPUT ${man_out}/${page}.1.gz
        COMMAND sh -c "gzip -9n -c $0 > $1" ${PROJECT_SOURCE_DIR}/man/${page}.1
                ${man_out}/${page}.1.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1
        VERBATIM)
    list(APPEND man_files ${man_out}/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_files})
foreach(demo dialogdemo buttondemo manybuttons menudemo listdemo)
    file(CREATE_LINK formdemo.1.gz ${man_out}/${demo}.1.gz SYMBOLIC)
    list(APPEND man_files ${man_out}/${demo}.1.gz)
endforeach()
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

# The headers, each folder's own (the terminal host's are its own and stay out), and of
# storage/ those of the table and index files (KORVA_STORAGE_HEADERS), not the book
# store's checks.
set(KORVA_PUBLIC_HEADERS)
foreach(folder korva platform platform/scripted)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    install(FILES ${headers} DESTINATION ${KORVA_INCLUDE_DIR}/${folder} COMPONENT development)
    list(APPEND KORVA_PUBLIC_HEADERS ${headers})
endforeach()
list(TRANSFORM KORVA_STORAGE_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/storage/
    OUTPUT_VARIABLE storage_headers)
install(FILES ${storage_headers} DESTINATION ${KORVA_INCLUDE_DIR}/storage COMPONENT development)
list(APPEND KORVA_PUBLIC_HEADERS ${storage_headers})

# The libraries. The hosts are object libraries in the build (each provides
# make_default_host, which the stand-in calls); installed, each is an archive of the same
# objects, which the imported host target links whole, so that its objects are linked
# whatever the archive order, as in the build.
set_target_properties(platform PROPERTIES OUTPUT_NAME korva_platform)
set_target_properties(storage PROPERTIES OUTPUT_NAME korva_storage)
add_library(korva_terminal STATIC $<TARGET_OBJECTS:platform_terminal>)
add_library(korva_scripted STATIC $<TARGET_OBJECTS:platform_scripted>)
set(CURSES_NEED_WIDE TRUE)
set(CURSES_NEED_NCURSES TRUE)
find_package(Curses REQUIRED)
set(curses_names)
foreach(lib IN LISTS CURSES_LIBRARIES)
    get_filename_component(name ${lib} NAME_WE)
    string(REGEX REPLACE "^lib" "" name ${name})
    list(APPEND curses_names ${name})
endforeach()
list(FILTER curses_names EXCLUDE REGEX "^form")  # the host uses curses, not its forms
# An archive's own dependencies put the stand-in after it on every link line.
target_link_libraries(korva_terminal INTERFACE platform ${curses_names})
target_link_libraries(korva_scripted INTERFACE platform)
add_library(korva_terminal_host INTERFACE)
target_link_libraries(korva_terminal_host INTERFACE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,$<BUILD_INTERFACE:korva_terminal>$<INSTALL_INTERFACE:korva::terminal_archive>>")
add_library(korva_scripted_host INTERFACE)
target_link_libraries(korva_scripted_host INTERFACE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,$<BUILD_INTERFACE:korva_scripted>$<INSTALL_INTERFACE:korva::scripted_archive>>")
# The scripted host's header is its interface: a program's tests write scripts with it.
target_include_directories(korva_scripted_host INTERFACE
    $<INSTALL_INTERFACE:${KORVA_INCLUDE_DIR}>)
set_target_properties(korva_terminal PROPERTIES EXPORT_NAME terminal_archive)
set_target_properties(korva_scripted PROPERTIES EXPORT_NAME scripted_archive)
set_target_properties(korva_terminal_host PROPERTIES EXPORT_NAME platform_terminal)
set_target_properties(korva_scripted_host PROPERTIES EXPORT_NAME platform_scripted)
# The headers need C++20 (std::endian, concepts): every installed target carries it
# (INTERFACE_COMPILE_FEATURES), so a program that links one is compiled as C++20 without
# saying so.
foreach(target korva platform storage)
    target_compile_features(${target} PUBLIC cxx_std_20)
endforeach()
foreach(target korva_terminal_host korva_scripted_host)
    target_compile_features(${target} INTERFACE cxx_std_20)
endforeach()
install(TARGETS korva platform korva_terminal korva_scripted korva_terminal_host
                korva_scripted_host storage
    EXPORT korva-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

# The CMake package.
install(EXPORT korva-targets NAMESPACE korva:: DESTINATION ${KORVA_CMAKE_DIR}
    COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/korva-config.cmake.in
    ${PROJECT_BINARY_DIR}/packaging/korva-config.cmake
    INSTALL_DESTINATION ${KORVA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/korva-config-version.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/korva-config.cmake
              ${PROJECT_BINARY_DIR}/packaging/korva-config-version.cmake
    DESTINATION ${KORVA_CMAKE_DIR} COMPONENT development)

# The pkg-config files, which find the prefix from where they are: in the multiarch folder,
# for the libraries they name are built for one architecture (lintian's
# pkg-config-multi-arch-wrong-dir).
set(KORVA_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
    set(KORVA_PC_DIR ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig)
endif()
file(RELATIVE_PATH KORVA_PC_PREFIX /${KORVA_PC_DIR} /)
string(REGEX REPLACE "/$" "" KORVA_PC_PREFIX "${KORVA_PC_PREFIX}")
list(TRANSFORM curses_names PREPEND "-l" OUTPUT_VARIABLE curses_flags)
string(JOIN " " KORVA_CURSES_FLAGS ${curses_flags})
foreach(pc korva korva-terminal korva-scripted korva-platform korva-storage)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/packaging/${pc}.pc
        @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${pc}.pc
        DESTINATION ${KORVA_PC_DIR} COMPONENT development)
endforeach()

# The documentation and the examples: the user guide with the programs, the programming
# guide, the reference and the examples with the library.
install(FILES ${PROJECT_SOURCE_DIR}/docs/user-guide.md ${CMAKE_CURRENT_LIST_DIR}/copyright
    DESTINATION ${KORVA_DOC_DIR} COMPONENT programs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/pictures DESTINATION ${KORVA_DOC_DIR}
    COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/programming.md ${PROJECT_SOURCE_DIR}/docs/architecture.md
              ${CMAKE_CURRENT_LIST_DIR}/copyright
    DESTINATION ${KORVA_DEV_DOC_DIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/pictures DESTINATION ${KORVA_DEV_DOC_DIR}
    COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/hello ${PROJECT_SOURCE_DIR}/examples/dbf2csv
    DESTINATION ${KORVA_DEV_DOC_DIR}/examples COMPONENT development)
# The demonstrations' sources, with a CMakeLists.txt that builds them on the installed library.
install(FILES ${PROJECT_SOURCE_DIR}/demos/formdemo.cpp ${PROJECT_SOURCE_DIR}/demos/dialogdemo.cpp
              ${PROJECT_SOURCE_DIR}/demos/buttondemo.cpp ${PROJECT_SOURCE_DIR}/demos/manybuttons.cpp
              ${PROJECT_SOURCE_DIR}/demos/menudemo.cpp ${PROJECT_SOURCE_DIR}/demos/listdemo.cpp ${PROJECT_SOURCE_DIR}/demos/demo_options.h
    DESTINATION ${KORVA_DEV_DOC_DIR}/examples/demos COMPONENT development)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/demos-CMakeLists.txt
    DESTINATION ${KORVA_DEV_DOC_DIR}/examples/demos RENAME CMakeLists.txt COMPONENT development)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND sh -c "gzip -9n -c $0 > $1" ${CMAKE_CURRENT_LIST_DIR}/changelog
            ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
    VERBATIM)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${KORVA_DOC_DIR}
    COMPONENT programs)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${KORVA_DEV_DOC_DIR}
    COMPONENT development)

# The reference, made from the installed headers' comments (packaging/reference.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/reference.cmake)
