# One case of the layer rules: compiles a source that includes HEADER, with the include
# folders and definitions of TARGET's sources in FLAGS (a file, one flag a line), as C++20
# and without output.
# EXPECT finds: it compiles. EXPECT refuses: HEADER, which exists in SOURCE_DIR, is not found.
file(STRINGS ${FLAGS} flags)
string(MAKE_C_IDENTIFIER "${TARGET}/${HEADER}" name)  # a file of each case's own
set(probe ${WORK_DIR}/${name}.cpp)
file(WRITE ${probe} "#include \"${HEADER}\"\n")
execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${probe}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
)
if(EXPECT STREQUAL "finds")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${HEADER} should be found and compile:\n${output}")
    endif()
elseif(EXPECT STREQUAL "refuses")
    if(NOT EXISTS ${SOURCE_DIR}/${HEADER})
        message(FATAL_ERROR "${HEADER} does not exist: the case proves nothing")
    endif()
    # gcc: "HEADER: No such file or directory"; clang: "'HEADER' file not found".
    string(FIND "${output}" "${HEADER}: No such file" gcc_says)
    string(FIND "${output}" "'${HEADER}' file not found" clang_says)
    if(status EQUAL 0 OR (gcc_says EQUAL -1 AND clang_says EQUAL -1))
        message(FATAL_ERROR "${HEADER} should not be found:\n${output}")
    endif()
else()
    message(FATAL_ERROR "EXPECT is finds or refuses, not '${EXPECT}'")
endif()
