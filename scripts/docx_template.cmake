# The DOCX template of the Word export is zipped at build time from the parts in
# scripts/docx_template/ and compiled in as the resource ":/assets/other/template.docx".
# Included from src/CMakeLists.txt once quill_core exists.
set(docx_template_dir ${CMAKE_SOURCE_DIR}/scripts/docx_template)
# [Content_Types].xml first, as Word writes it; directories are not listed, so the archive
# holds file entries only.
set(docx_template_parts
    [Content_Types].xml
    _rels/.rels
    word/_rels/document.xml.rels
    word/document.xml
    word/styles.xml)
set(docx_template_inputs)
foreach(part IN LISTS docx_template_parts)
    list(APPEND docx_template_inputs ${docx_template_dir}/${part})
endforeach()
set(docx_template_root ${CMAKE_CURRENT_BINARY_DIR}/docx_template)
set(docx_template_out ${docx_template_root}/assets/other/template.docx)
add_custom_command(
    OUTPUT ${docx_template_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${docx_template_root}/assets/other
    # A fixed time keeps the archive byte-identical from build to build.
    COMMAND ${CMAKE_COMMAND} -E tar cf ${docx_template_out} --format=zip "--mtime=2000-01-01 00:00:00 UTC"
            ${docx_template_parts}
    WORKING_DIRECTORY ${docx_template_dir}
    DEPENDS ${docx_template_inputs}
    COMMENT "Zipping the DOCX template"
    VERBATIM)
qt_add_resources(quill_core quill_docx_template PREFIX "/" BASE ${docx_template_root}
    FILES ${docx_template_out})
