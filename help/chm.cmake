include_guard(GLOBAL)

find_program(MIRETONA_CHMCMD chmcmd REQUIRED)
find_program(MIRETONA_ICONV iconv REQUIRED)

# miretona_add_chm(<target> PROJECT <folder/name.hhp> OUTPUT <path/name.chm> SOURCES <file>...)
#
# Compiles the help project with chmcmd into OUTPUT. The project must name OUTPUT's file name
# as its compiled file; SOURCES are its pages, relative to its folder, and only decide when
# to rebuild. The folder is compiled in a copy under the build tree, so that nothing is written
# into the sources.
function(miretona_add_chm target)
  cmake_parse_arguments(CHM "" "PROJECT;OUTPUT" "SOURCES" ${ARGN})
  get_filename_component(folder ${CHM_PROJECT} DIRECTORY)
  get_filename_component(project ${CHM_PROJECT} NAME)
  get_filename_component(compiled ${CHM_OUTPUT} NAME)
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target})
  list(TRANSFORM CHM_SOURCES PREPEND ${folder}/ OUTPUT_VARIABLE sources)

  # The title in the project goes into the file's system data, which is read in the code page
  # of the file's language; the project is kept in UTF-8 and converted here. chmcmd's own scan
  # of the pages is off: it would pull into the file whatever local file a page names.
  add_custom_command(OUTPUT ${CHM_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${folder} ${stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${stage}/${compiled}
    COMMAND ${MIRETONA_ICONV} -f UTF-8 -t CP932 -o ${stage}/${project} ${CHM_PROJECT}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${MIRETONA_CHMCMD} --no-html-scan --verbosity 0 ${project}
    COMMAND $<TARGET_FILE:fixchmheader> ${stage}/${compiled}
    COMMAND ${CMAKE_COMMAND} -E copy ${stage}/${compiled} ${CHM_OUTPUT}
    DEPENDS ${CHM_PROJECT} ${sources} fixchmheader
    COMMENT "Compiling help ${compiled}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${CHM_OUTPUT})
endfunction()
