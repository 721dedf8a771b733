# Shared settings for every target of the project.
function(quill_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(QUILL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_BYTEARRAY)
    # Shared libraries (the test build) define no <target>_EXPORTS symbol: every target then
    # compiles with the same definitions and can reuse the same precompiled header.
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
endfunction()

# Collects the sources of the given folders (relative to src/), recursively.
function(quill_collect out)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()
