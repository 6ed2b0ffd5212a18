# A layer's include folder. Sources include headers by their path from the repository root
# ("korva/owindow.h"), so the root itself would show every layer to every target. Instead
# each layer target gets a folder of its own in the build tree, layers/TARGET/, holding
# FOLDER/NAME.h as a link to each header of its source folder: the folder's own headers, not
# its subfolders' (platform/scripted and platform/terminal are the hosts, layers of their
# own). A target then finds the headers of its own layer and of the layers it links, and no
# others: an include of any other layer is "file not found". The links are files, not a
# linked folder, so that "FOLDER/../" leads nowhere.
#
#   korva_layer_headers(TARGET FOLDER PUBLIC|PRIVATE)
#
# PUBLIC: the layers that link TARGET see these headers too (and, once installed, find them
# under the include folder's korva/); PRIVATE: they are the target's own (a host chosen by linking).
function(korva_layer_headers target folder scope)
    set(stage ${PROJECT_BINARY_DIR}/layers/${target})
    file(REMOVE_RECURSE ${stage})
    file(MAKE_DIRECTORY ${stage}/${folder})
    # Re-checked at each build: a header added or removed configures again.
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME)
        file(CREATE_LINK ${header} ${stage}/${folder}/${name} SYMBOLIC)
    endforeach()
    if(scope STREQUAL PUBLIC)
        target_include_directories(${target} PUBLIC
            $<BUILD_INTERFACE:${stage}>
            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/korva>
        )
    else()
        target_include_directories(${target} ${scope} ${stage})
    endif()
endfunction()
