# The Debian package python3-ondelis: the module where Debian's Python 3
# finds it, and a CPack configuration of its own that the release builds
# beside the hack's (cpack --config build/native/CPackPythonConfig.cmake).
# The module's files belong to the component "python" alone, so the hack's
# package, which installs every other file, leaves them out.
set(ONDELIS_PYTHON_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/python3-ondelis")
configure_file("${CMAKE_CURRENT_LIST_DIR}/python3-changelog.in" "${CMAKE_BINARY_DIR}/packaging/python3/changelog"
               @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/python3/changelog.gz"
                   COMMAND gzip -9n -c "${CMAKE_BINARY_DIR}/packaging/python3/changelog"
                           > "${CMAKE_BINARY_DIR}/packaging/python3/changelog.gz"
                   DEPENDS "${CMAKE_BINARY_DIR}/packaging/python3/changelog" VERBATIM)
add_custom_target(ondelis_python_package_pages ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/python3/changelog.gz")

install(TARGETS ondelis_python LIBRARY DESTINATION "lib/python3/dist-packages" COMPONENT python EXCLUDE_FROM_ALL)
# As the hack: without the compiler's banner of the crt objects.
if(CMAKE_OBJCOPY)
  install(CODE "
    file(GLOB module \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/python3/dist-packages/ondelis.*.so\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \${module} RESULT_VARIABLE result)
    if(result)
      message(FATAL_ERROR \"cannot remove the .comment section of the installed module\")
    endif()
  " COMPONENT python EXCLUDE_FROM_ALL)
endif()
install(FILES "${CMAKE_BINARY_DIR}/packaging/python3/changelog.gz" "${CMAKE_CURRENT_LIST_DIR}/copyright"
        DESTINATION "${ONDELIS_PYTHON_DOC_DIR}" COMPONENT python EXCLUDE_FROM_ALL)

# The module runs in the Python it was built for, with NumPy.
string(REGEX MATCH "^[0-9]+\\.[0-9]+" python_version "${Python_VERSION}")
math(EXPR python_next "${Python_VERSION_MINOR} + 1")
set(ONDELIS_PYTHON_DEPENDS
    "python3 (>= ${python_version}~), python3 (<< ${Python_VERSION_MAJOR}.${python_next}), python3-numpy")
configure_file("${CMAKE_CURRENT_LIST_DIR}/CPackPythonConfig.cmake.in" "${CMAKE_BINARY_DIR}/CPackPythonConfig.cmake"
               @ONLY)
