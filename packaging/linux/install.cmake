# Installing the hack where the X screen saver looks for it, and the Debian
# package that carries it.
include(GNUInstallDirs)

set(ONDELIS_HACK_DIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")

set(ONDELIS_DEB_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/ondelis")
set(ONDELIS_MAINTAINER "Ondelis developers <ondelis@example.org>")

# The package's dates are the release's: SOURCE_DATE_EPOCH when given, else
# the commit's time, so that the same commit makes the same bytes.
set(ONDELIS_RELEASE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT ONDELIS_RELEASE_EPOCH)
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE ONDELIS_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT ONDELIS_RELEASE_EPOCH MATCHES "^[0-9]+$")
  string(TIMESTAMP ONDELIS_RELEASE_EPOCH "%s" UTC)
endif()
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${ONDELIS_RELEASE_EPOCH}")
string(TIMESTAMP ONDELIS_MAN_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP ONDELIS_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

# Debian wants the man page and the changelog compressed, and gzip -n keeps
# the file's name and time out of the bytes.
set(ONDELIS_VERSION "${PROJECT_VERSION}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/ondelis.6x.in" "${CMAKE_BINARY_DIR}/packaging/ondelis.6x.in" @ONLY)
# The settings' options in the man page and the X screen saver's form come
# from the table of settings.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/ondelis.6x"
                   COMMAND ondelis-setting-forms man "${CMAKE_BINARY_DIR}/packaging/ondelis.6x.in"
                           "${CMAKE_BINARY_DIR}/packaging/ondelis.6x"
                   DEPENDS ondelis-setting-forms "${CMAKE_BINARY_DIR}/packaging/ondelis.6x.in" VERBATIM)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/ondelis.xml"
                   COMMAND ondelis-setting-forms form "${CMAKE_BINARY_DIR}/packaging/ondelis.xml"
                   DEPENDS ondelis-setting-forms VERBATIM)
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
foreach(page ondelis.6x changelog)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/${page}.gz"
                     COMMAND gzip -9n -c "${CMAKE_BINARY_DIR}/packaging/${page}" > "${CMAKE_BINARY_DIR}/packaging/${page}.gz"
                     DEPENDS "${CMAKE_BINARY_DIR}/packaging/${page}" VERBATIM)
endforeach()
add_custom_target(ondelis_package_pages ALL
                  DEPENDS "${CMAKE_BINARY_DIR}/packaging/ondelis.6x.gz" "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
                          "${CMAKE_BINARY_DIR}/packaging/ondelis.xml")

install(TARGETS ondelis RUNTIME DESTINATION "${ONDELIS_HACK_DIR}")
# The linker's crt objects carry the compiler's banner, which the program has
# no use for.
if(CMAKE_OBJCOPY)
  install(CODE "
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ONDELIS_HACK_DIR}/ondelis\"
                    RESULT_VARIABLE result)
    if(result)
      message(FATAL_ERROR \"cannot remove the .comment section of the installed hack\")
    endif()
  ")
endif()
# The desktop file names the hack by its installed path, which is known only
# when installing (the package installs under /usr). It is written straight
# into the installation, so that installs side by side (two packages made at
# once) share no file of the build tree.
install(CODE "
  set(ONDELIS_HACK_PATH \"\${CMAKE_INSTALL_PREFIX}/${ONDELIS_HACK_DIR}/ondelis\")
  set(desktop_entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/screensavers/ondelis.desktop\")
  message(STATUS \"Installing: \${desktop_entry}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/ondelis.desktop.in\" \"\${desktop_entry}\" @ONLY)
")
install(FILES "${CMAKE_BINARY_DIR}/packaging/ondelis.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")
install(FILES "${CMAKE_BINARY_DIR}/packaging/ondelis.6x.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" "${CMAKE_CURRENT_LIST_DIR}/copyright"
              "${CMAKE_CURRENT_LIST_DIR}/README.Debian"
        DESTINATION "${ONDELIS_DEB_DOC_DIR}")

# cpack --config build/native/CPackConfig.cmake -G DEB
# The package's architecture is the target's: a cross build names it by the
# compiler's multiarch triplet.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t "${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE ONDELIS_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT ONDELIS_DEB_ARCH)
    message(FATAL_ERROR "no Debian architecture for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ONDELIS_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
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
set(CPACK_PACKAGE_CONTACT "${ONDELIS_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME "ondelis_${PROJECT_VERSION}_${ONDELIS_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ONDELIS_DEB_ARCH}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The captions need a sans font with Greek letters; without one the hack
# draws no captions.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_STRIP_FILES ON)
include(CPack)
