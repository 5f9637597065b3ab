# Desktop entry and icon theme files. Each PNG goes in under the name "velumetra",
# the name that the desktop entry's Icon= key looks up in the theme.
include(GNUInstallDirs)

set(VELUMETRA_ICONS_DIR ${CMAKE_CURRENT_LIST_DIR}/../icons)

install(FILES ${VELUMETRA_ICONS_DIR}/velumetra.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Theme folder size → drawn file.
foreach(pair "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 size)
  list(GET pair 1 file)
  install(FILES ${VELUMETRA_ICONS_DIR}/${file}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
    RENAME velumetra.png)
endforeach()
