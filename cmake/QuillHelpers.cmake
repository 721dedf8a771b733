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

# Compiles a library's sources in batches (CMake's unity build): each translation unit of the
# test build pays several seconds for the precompiled header (nlohmann's and QCoro's templates are
# instantiated anew in each) and for the sanitizers' instrumentation of the same inline code, so a
# batch of files costs little more than one. cmake/unity_groups.py fills the batches so that no two
# files of one declare the same file-local name, and so that adding a source changes only the batch
# it joins (and at most one neighbour); it runs at each configure, so a helper added later under a
# name its batch already holds is sorted apart after `cmake .` (or rename it).
option(QUILL_UNITY "Compile the libraries in batches of sources" ON)
set(QUILL_UNITY_MAX_FILES 16 CACHE STRING "Most sources in one batch of the unity build")
set(QUILL_UNITY_MAX_LINES 2400 CACHE STRING "Most source lines in one batch of the unity build")
find_package(Python3 COMPONENTS Interpreter QUIET)
function(quill_unity target)
    if(NOT QUILL_UNITY OR NOT Python3_Interpreter_FOUND)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(TRANSFORM sources REPLACE "^([^/].*)$" "${CMAKE_CURRENT_SOURCE_DIR}/\\1")
    # Generated sources (resources) are compiled on their own.
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_BINARY_DIR}/")
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_groups.py
            ${QUILL_UNITY_MAX_FILES} ${QUILL_UNITY_MAX_LINES} ${sources}
        OUTPUT_VARIABLE groups
        RESULT_VARIABLE failed)
    if(failed)
        message(WARNING "unity_groups.py failed: ${target} compiles one source at a time")
        return()
    endif()
    string(REPLACE "\n" ";" groups "${groups}")
    foreach(line IN LISTS groups)
        if(line MATCHES "^([A-Za-z0-9_]+) (.+)$")
            set_source_files_properties(${CMAKE_MATCH_2} PROPERTIES UNITY_GROUP ${target}_${CMAKE_MATCH_1})
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # g++ warns when a type of a header holds a type with no linkage (a lambda in a coroutine
    # frame); in a batch every source reads as a header. The test programs, compiled one source
    # each, still check the project's headers for it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# Runs moc for every target of the project through cmake/moc_own_headers.sh (moc without the
# system's include folders, given Qt's configuration instead: a first build's moc time falls from
# about 700 s to about 20 s of work).
option(QUILL_FAST_MOC "Run moc without the include folders outside the project" ON)
function(quill_fast_moc)
    if(NOT QUILL_FAST_MOC)
        return()
    endif()
    get_target_property(QUILL_REAL_MOC Qt6::moc IMPORTED_LOCATION)
    # What moc would learn from Qt's headers and the rest of the project's code can test: the
    # platform (Q_OS_LINUX), the features Qt was built with (QT_CONFIG(...)) and the version, as
    # the compiler defines them on reading qglobal.h and the modules' configuration headers.
    # Without them a slot inside `#ifdef Q_OS_LINUX` would vanish from the meta-object.
    set(qt_headers ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS})
    set(probe "#include <QtCore/qglobal.h>\n")
    foreach(module Gui Widgets Network Sql DBus WebSockets Concurrent Svg SvgWidgets Test HttpServer Charts
                   Multimedia WebEngineCore WebEngineWidgets)
        file(GLOB configs RELATIVE ${qt_headers} ${qt_headers}/Qt${module}/qt*-config.h)
        foreach(config IN LISTS configs)
            string(APPEND probe "#include <${config}>\n")
        endforeach()
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/moc_qt_defines.cpp "${probe}")
    set(QUILL_MOC_QT_DEFINES ${CMAKE_BINARY_DIR}/moc_qt_defines.h)
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -x c++ -DQ_MOC_RUN -dM -E -I${qt_headers}
            ${CMAKE_BINARY_DIR}/moc_qt_defines.cpp
        COMMAND grep "^#define Q"
        OUTPUT_FILE ${QUILL_MOC_QT_DEFINES}
        RESULTS_VARIABLE failed)
    file(STRINGS ${QUILL_MOC_QT_DEFINES} os REGEX "^#define Q_OS_")
    if(NOT failed MATCHES "^0;0$" OR NOT os)
        message(WARNING "Qt's configuration could not be read: moc reads every include folder")
        return()
    endif()
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc_own_headers.sh.in
        ${CMAKE_BINARY_DIR}/moc_own_headers.sh @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_target_properties(${target} PROPERTIES
                    AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc_own_headers.sh)
            endif()
        endforeach()
    endwhile()
endfunction()
