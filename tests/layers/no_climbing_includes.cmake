# No source of a layer includes a path with a "." or ".." folder in it ("../platform/...",
# "korva/../storage/..."): such a path can lead from the source's own folder out of its
# layer, past the include folders of its target. Every include is a plain path from the root.
set(found "")
foreach(layer platform korva storage tomehold demos)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?[.][.]?/")
        foreach(line IN LISTS lines)
            file(RELATIVE_PATH path ${SOURCE_DIR} ${source})
            string(APPEND found "\n  ${path}: ${line}")
        endforeach()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "includes that climb out of their folder:${found}")
endif()
