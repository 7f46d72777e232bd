# What teachers edit, and the data tool they edit it with.
#
# The teachers' files live under /etc/miretona, and the program's folder holds links to them,
# since the program looks them up there by bare name. The two sounds are dpkg conffiles. The
# data file is not: the package's postinst copies it from the read-only pristine copy in
# /usr/share/miretona (also the editor's "reset to the shipped contents") and, on upgrades,
# keeps a teacher's edit without asking (postinst says how). Installed anywhere but /usr, no
# maintainer script runs, so the data file is installed as it is.
set(MIRETONA_TEACHER_FILES miretonadata.csv atari.wav hazure.wav)
# /usr keeps its configuration in /etc, any other prefix in <prefix>/etc, as GNUInstallDirs
# has it; decided at install time, when the prefix (cpack's packaging prefix) is known.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(conf /etc/miretona)
  else()
    set(conf \"\${CMAKE_INSTALL_PREFIX}/etc/miretona\")
  endif()
  set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MIRETONA_PROGRAM_SUBDIR}\")
  file(MAKE_DIRECTORY \"\${program}\")
  foreach(f ${MIRETONA_TEACHER_FILES})
    if(NOT f STREQUAL miretonadata.csv OR NOT CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(INSTALL ${MIRETONA_OUT_DIR}/\${f} DESTINATION \"\${conf}\"
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    file(CREATE_LINK \"\${conf}/\${f}\" \"\${program}/\${f}\" SYMBOLIC)
  endforeach()
")
# Root's, like everything under /usr: no teacher can change it, and dpkg puts it back on upgrade.
install(FILES ${MIRETONA_OUT_DIR}/shipped/miretonadata.csv DESTINATION ${CMAKE_INSTALL_DATADIR}/miretona)

# miretona-data lives in the program's folder, so that it finds the installed data file where
# the program does; the command on the PATH is a link to it.
install(TARGETS miretona-data RUNTIME DESTINATION ${MIRETONA_PROGRAM_SUBDIR})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK ${MIRETONA_BIN_TO_PROGRAM}/miretona-data
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/miretona-data\" SYMBOLIC)
  set(MIRETONA_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/miretona-data.desktop.in
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/miretona-data.desktop\" @ONLY)
")

# Its manual pages, English and Japanese, go in with the program's (CMakeLists.txt).

# The conffiles by name, the data file's and the group's set-up, and a purge that also takes
# away what the editor and the upgrades leave beside the data file.
set(MIRETONA_TEACHER_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/conffiles ${CMAKE_CURRENT_SOURCE_DIR}/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/postrm)
