# What a desktop needs to list, launch and describe the program: the desktop
# entry and the AppStream metainfo, both named after the application identifier
# (software centres and Wayland compositors match windows and entries by it),
# the icons in the hicolor theme under that same name, and the manual page.
include(GNUInstallDirs)

set(VELUMETRA_APP_ID "com.quarnsby.velumetra")
set(VELUMETRA_AUTHOR "Camille Arnaud")
set(VELUMETRA_HOMEPAGE "https://quarnsby.com/velumetra" CACHE STRING "The program's home page")
set(VELUMETRA_SCREENSHOTS_URL "${VELUMETRA_HOMEPAGE}/screenshots" CACHE STRING
  "Where the release publishes the screenshots that the end-to-end tests make")
# No licence has been granted yet; the SPDX form of "all rights reserved".
set(VELUMETRA_PROJECT_LICENSE "LicenseRef-proprietary")

set(VELUMETRA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(VELUMETRA_ICONS_DIR ${CMAKE_CURRENT_LIST_DIR}/../icons)
set(VELUMETRA_DESKTOP_ENTRY ${VELUMETRA_PACKAGING_DIR}/${VELUMETRA_APP_ID}.desktop)
set(VELUMETRA_METAINFO ${CMAKE_BINARY_DIR}/${VELUMETRA_APP_ID}.metainfo.xml)
configure_file(${VELUMETRA_PACKAGING_DIR}/${VELUMETRA_APP_ID}.metainfo.xml.in ${VELUMETRA_METAINFO}
  @ONLY)

install(FILES ${VELUMETRA_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELUMETRA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Theme folder size → drawn file.
foreach(pair "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 size)
  list(GET pair 1 file)
  install(FILES ${VELUMETRA_ICONS_DIR}/${file}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
    RENAME ${VELUMETRA_APP_ID}.png)
endforeach()

# velumetra_gzip(<output> <input>): compressed as Debian wants documentation,
# at the highest level and without a time stamp, so rebuilds give identical files.
function(velumetra_gzip output input)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9 -n -c ${input} > ${output}
    DEPENDS ${input}
    COMMENT "Compressing ${input}")
endfunction()

set(VELUMETRA_MANUAL ${CMAKE_BINARY_DIR}/velumetra.1.gz)
velumetra_gzip(${VELUMETRA_MANUAL} ${VELUMETRA_PACKAGING_DIR}/velumetra.1)
set(VELUMETRA_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
velumetra_gzip(${VELUMETRA_CHANGELOG} ${VELUMETRA_PACKAGING_DIR}/changelog)
add_custom_target(velumetra_documents ALL DEPENDS ${VELUMETRA_MANUAL} ${VELUMETRA_CHANGELOG})

install(FILES ${VELUMETRA_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VELUMETRA_PACKAGING_DIR}/copyright ${VELUMETRA_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Read by lintian only; each override says why it stands.
install(FILES ${VELUMETRA_PACKAGING_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velumetra)
