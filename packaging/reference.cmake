# The reference: HTML made by Doxygen (Debian's doxygen) from the comments of the installed
# headers (KORVA_PUBLIC_HEADERS), read through packaging/doc_comments.py, with a main page
# (packaging/reference-main.md). It is part of every build but the sanitizer builds, and a
# Doxygen warning (an undocumented public class or call, a reference that leads nowhere)
# fails the build, as does packaging/reference_check.py on Doxygen's XML: a description
# with no word in it, or one meant for something else (a trailing comment that became the
# next member's), or a name at global scope that the main page's list does not name (or a
# name on the list that is not there). Installed with the library's
# documents as share/doc/libkorva-dev/reference/.
if(CMAKE_BUILD_TYPE STREQUAL Asan)
    return()
endif()
find_program(KORVA_DOXYGEN doxygen)
if(NOT KORVA_DOXYGEN)
    message(FATAL_ERROR "doxygen is missing (Debian's doxygen; scripts/install-deps installs it)")
endif()
find_program(KORVA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KORVA_PYTHON)
    message(FATAL_ERROR "/usr/bin/python3 is missing (Debian's python3), for the reference's check")
endif()
set(KORVA_REFERENCE_DIR ${PROJECT_BINARY_DIR}/reference)
list(JOIN KORVA_PUBLIC_HEADERS " " KORVA_REFERENCE_INPUT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Doxyfile.in ${PROJECT_BINARY_DIR}/packaging/Doxyfile @ONLY)
set(stamp ${KORVA_REFERENCE_DIR}/built)
add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORVA_REFERENCE_DIR}/html ${KORVA_REFERENCE_DIR}/xml
    COMMAND ${KORVA_DOXYGEN} ${PROJECT_BINARY_DIR}/packaging/Doxyfile
    COMMAND ${KORVA_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/reference_check.py ${KORVA_REFERENCE_DIR}/xml
            ${CMAKE_CURRENT_LIST_DIR}/reference-main.md
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${KORVA_PUBLIC_HEADERS} ${PROJECT_BINARY_DIR}/packaging/Doxyfile
            ${CMAKE_CURRENT_LIST_DIR}/doc_comments.py ${CMAKE_CURRENT_LIST_DIR}/reference_check.py
            ${CMAKE_CURRENT_LIST_DIR}/reference-main.md
    COMMENT "The reference of the installed headers (Doxygen; a warning fails)"
    VERBATIM)
add_custom_target(reference ALL DEPENDS ${stamp})
install(DIRECTORY ${KORVA_REFERENCE_DIR}/html/ DESTINATION ${KORVA_DEV_DOC_DIR}/reference
    COMPONENT development)
