# Installation and packages.
#   Linux: a Debian package (cpack -G DEB). The executable goes to
#     lib/quorvel-kivaro and is started by bin/quorvel-kivaro, which copies it
#     into the user's own program folder together with the installation's
#     database and the SEMFOTO picture when they are missing.
#   Windows: an NSIS installer (cpack -G NSIS) writing the program folder
#     C:\QuorvelKivaro with its "data" and "IMAGEM" subfolders; an existing
#     database is never overwritten.

# The installation's database and the picture for products without one, made
# by the installation tool from the schema resource.
set(KIVARO_INSTALACAO ${CMAKE_BINARY_DIR}/instalacao)
add_custom_command(
  OUTPUT ${KIVARO_INSTALACAO}/data/NAVELIS ${KIVARO_INSTALACAO}/IMAGEM/SEMFOTO.JPG
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KIVARO_INSTALACAO}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:kivaro-install-db> ${KIVARO_INSTALACAO}
  DEPENDS kivaro-install-db ${PROJECT_SOURCE_DIR}/resources/sql/base.sql
  COMMENT "Banco de dados da instalação e SEMFOTO.JPG"
  VERBATIM)
add_custom_target(kivaro_instalacao ALL
  DEPENDS ${KIVARO_INSTALACAO}/data/NAVELIS ${KIVARO_INSTALACAO}/IMAGEM/SEMFOTO.JPG)

set(CPACK_PACKAGE_NAME "quorvel-kivaro")
set(CPACK_PACKAGE_VENDOR "Quorvel Sistemas")
set(CPACK_PACKAGE_CONTACT "Quorvel Sistemas")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvel Kivaro - pedidos de venda dos representantes")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_EXECUTABLES "QuorvelKivaro" "Quorvel Kivaro")

if(WIN32)
  # The program folder holds the executable and its subfolders.
  install(TARGETS QuorvelKivaro RUNTIME DESTINATION .)
  install(FILES ${KIVARO_INSTALACAO}/IMAGEM/SEMFOTO.JPG DESTINATION IMAGEM)
  # The installation's database travels under another name and becomes
  # data\NAVELIS only where there is none yet (first installation).
  install(FILES ${KIVARO_INSTALACAO}/data/NAVELIS DESTINATION data RENAME NAVELIS.instalacao)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sql/base.sql DESTINATION sql)
  # Qt's libraries and plugins beside the executable.
  if(COMMAND qt_generate_deploy_app_script)
    qt_generate_deploy_app_script(TARGET QuorvelKivaro OUTPUT_SCRIPT kivaro_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${kivaro_deploy_script})
  endif()

  set(CPACK_GENERATOR "NSIS")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "QuorvelKivaro")
  # A folder the representative can write to: the database and the exchange
  # files live in the program folder.
  set(CPACK_NSIS_INSTALL_ROOT "C:")
  set(CPACK_NSIS_DISPLAY_NAME "Quorvel Kivaro")
  set(CPACK_NSIS_PACKAGE_NAME "Quorvel Kivaro")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
    CreateDirectory "$INSTDIR\data"
    CreateDirectory "$INSTDIR\IMAGEM"
    CreateDirectory "$INSTDIR\XML\DOWN"
    CreateDirectory "$INSTDIR\XML\UP"
    IfFileExists "$INSTDIR\data\NAVELIS" kivaro_banco_existe
      CopyFiles /SILENT "$INSTDIR\data\NAVELIS.instalacao" "$INSTDIR\data\NAVELIS"
    kivaro_banco_existe:
    CreateShortCut "$DESKTOP\Quorvel Kivaro.lnk" "$INSTDIR\QuorvelKivaro.exe"
  ]=])
  # The uninstaller removes what it installed; the database (data\NAVELIS)
  # and the pictures received stay.
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
    Delete "$DESKTOP\Quorvel Kivaro.lnk"
  ]=])
else()
  include(GNUInstallDirs)
  install(TARGETS QuorvelKivaro RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorvel-kivaro)
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/linux/quorvel-kivaro DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KIVARO_INSTALACAO}/data/NAVELIS DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel-kivaro/data)
  install(FILES ${KIVARO_INSTALACAO}/IMAGEM/SEMFOTO.JPG DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel-kivaro/IMAGEM)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sql/base.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel-kivaro/sql)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/quorvel-kivaro.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvel-kivaro.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Loaded at run time, so not found by the library scan: the SQLite driver
  # and the platform plugins of Qt.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()

include(CPack)
