# Fails when a lower layer includes a higher one:
#   core (config event extension entity data utils platform) sees no widgets, logic or views;
#   logic (pages/*/logics, widget/text_editor_controller) sees no widgets or views.
if(NOT SRC)
    message(FATAL_ERROR "pass -DSRC=<src folder>")
endif()

set(widget_includes "#include[ \t]*<(QtWidgets/|QtSvgWidgets/|QtCharts/|QtWebEngineWidgets/|QWidget|QApplication|QDialog|QLabel|QPushButton|QLayout|QVBoxLayout|QHBoxLayout|QMainWindow|QAbstractButton|QScrollArea|QLineEdit|QTextEdit|QPlainTextEdit|QMessageBox|QFileDialog)")
set(view_includes "#include[ \t]*\"(app/|pages/[a-z_]+/(widgets|dialogs)/|widget/)")
set(logic_includes "#include[ \t]*\"(pages/[a-z_]+/logics/|widget/text_editor_controller/)")

set(failures "")
function(check_files files also_forbid_logic)
    foreach(f IN LISTS files)
        file(STRINGS ${f} lines REGEX "^[ \t]*#include")
        foreach(line IN LISTS lines)
            set(bad FALSE)
            if(line MATCHES "${widget_includes}")
                set(bad TRUE)
            elseif(line MATCHES "${view_includes}" AND NOT line MATCHES "widget/text_editor_controller/")
                set(bad TRUE)
            elseif(also_forbid_logic AND line MATCHES "${logic_includes}")
                set(bad TRUE)
            endif()
            if(bad)
                set(failures "${failures}\n  ${f}: ${line}")
            endif()
        endforeach()
    endforeach()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(core_files)
foreach(dir config event extension entity data utils platform)
    file(GLOB_RECURSE found ${SRC}/${dir}/*.h ${SRC}/${dir}/*.cpp)
    list(APPEND core_files ${found})
endforeach()
check_files("${core_files}" TRUE)

file(GLOB_RECURSE logic_files ${SRC}/pages/*/logics/*.h ${SRC}/pages/*/logics/*.cpp
    ${SRC}/widget/text_editor_controller/*.h ${SRC}/widget/text_editor_controller/*.cpp)
check_files("${logic_files}" FALSE)

if(failures)
    message(FATAL_ERROR "layer violations:${failures}")
endif()
message(STATUS "layers ok")
