# Installing the hack where the X screen saver looks for it, and the Debian
# package that carries it.
include(GNUInstallDirs)

set(ONDELIS_HACK_DIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")

install(TARGETS ondelis RUNTIME DESTINATION "${ONDELIS_HACK_DIR}")
# The desktop file names the hack by its installed path, which is known only
# when installing (the package installs under /usr).
install(CODE "
  set(ONDELIS_HACK_PATH \"\${CMAKE_INSTALL_PREFIX}/${ONDELIS_HACK_DIR}/ondelis\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/ondelis.desktop.in\" \"${CMAKE_BINARY_DIR}/ondelis.desktop\" @ONLY)
")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/ondelis.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/ondelis.6x" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${CMAKE_BINARY_DIR}/ondelis.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications/screensavers")

# cpack --config build/native/CPackConfig.cmake -G DEB
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ONDELIS_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT ONDELIS_DEB_ARCH)
  set(ONDELIS_DEB_ARCH amd64)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondelis)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver that teaches optics, for XScreenSaver")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ondelis steps through the 22 classical wavefront-aberration terms and draws,\n"
    "one line at a time, the wavefront over the pupil, a through-focus section of\n"
    "the diffraction intensity and the images in three focal planes, under a\n"
    "caption that names the term and writes out its formula.\n"
    ".\n"
    "This package holds the hack for the XScreenSaver daemon.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "Ondelis developers <ondelis@invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME "ondelis_${PROJECT_VERSION}_${ONDELIS_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ONDELIS_DEB_ARCH}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_STRIP_FILES ON)
include(CPack)
