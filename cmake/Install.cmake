# `cmake --install` and the Debian package: the programs in bin/, what the work folder
# is prepared from in share/rt519/, and the desktop integration. Nothing of the build
# tree is compiled in: the launcher finds share/rt519 beside its own bin/.
include(GNUInstallDirs)

install(TARGETS rt519 rt519-emu rt519-mkdb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The Access reader is started by the program only, and the work folder's preparer by
# the launcher only, so they are kept out of the PATH.
install(TARGETS rt519-mdbread rt519-prepare RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/rt519)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/rt519-start DESTINATION ${CMAKE_INSTALL_BINDIR})

set(RT519_SHARE ${CMAKE_INSTALL_DATADIR}/rt519)
install(FILES ${PROJECT_SOURCE_DIR}/data/schema.sql DESTINATION ${RT519_SHARE})
if(EXISTS ${PROJECT_SOURCE_DIR}/data/Eng.lng)
  install(FILES ${PROJECT_SOURCE_DIR}/data/Eng.lng DESTINATION ${RT519_SHARE})
endif()
foreach(folder help Report_Rus Report_Eng)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/${folder} DESTINATION ${RT519_SHARE})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.rt519.Companion.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.rt519.Companion.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/rt519.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/rt519-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME rt519.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages and the changelog go compressed, as Debian's policy asks (gzip -n: no
# name or time stamp, so the package builds the same every time).
set(RT519_GZ ${CMAKE_BINARY_DIR}/packaging)
set(RT519_GZ_FILES)
foreach(source packaging/changelog packaging/man/rt519.1 packaging/man/rt519-start.1
               packaging/man/rt519-emu.1 packaging/man/rt519-mkdb.1)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${RT519_GZ}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RT519_GZ}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${source} > ${RT519_GZ}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND RT519_GZ_FILES ${RT519_GZ}/${name}.gz)
endforeach()
add_custom_target(rt519_compressed_docs ALL DEPENDS ${RT519_GZ_FILES})
install(FILES ${RT519_GZ}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(page rt519 rt519-start rt519-emu rt519-mkdb)
  install(FILES ${RT519_GZ}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
