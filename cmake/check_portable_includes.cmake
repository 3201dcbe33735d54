# Fails when a source under one of DIRS includes a platform's own header or
# anything from src/host: the core must build and behave the same for every
# host, so Windows, X11 and browser code stays in its host.
#
#   cmake -DDIRS="dir;dir..." -P check_portable_includes.cmake
#
# Prints every offending line as "FILE: #include ...", then one summary
# line naming the offending files, relative to their directory, in order.

if(NOT DIRS)
  message(FATAL_ERROR "DIRS is required")
endif()

# Header names are matched without regard to case, as Windows finds them.
set(platform_headers
    "windows|windef|winbase|wingdi|winuser|winnt|winreg|winerror|winver|winsock2?|ws2tcpip|mmsystem"
    "imm|commctrl|commdlg|shellapi|shlobj|shlwapi|objbase|ole2|oleauto|tchar|dwmapi|direct|io|process")
list(JOIN platform_headers "|" platform_headers)
set(platform_header_regex "^((${platform_headers})\\.h|x11/.*|xcb/.*|gl/glx.*|wayland-.*|emscripten.*|host/.*)$")

set(offenders)
foreach(dir IN LISTS DIRS)
  file(GLOB_RECURSE sources RELATIVE "${dir}" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.c" "${dir}/*.cc"
       "${dir}/*.cpp")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS "${dir}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    set(offending FALSE)
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      string(TOLOWER "${CMAKE_MATCH_1}" header)
      if(header MATCHES "${platform_header_regex}")
        message("${dir}/${source}: ${line}")
        set(offending TRUE)
      endif()
    endforeach()
    if(offending)
      list(APPEND offenders "${source}")
    endif()
  endforeach()
endforeach()

if(offenders)
  list(JOIN offenders " " named)
  message("offending files: ${named}")
  message(FATAL_ERROR "platform headers in portable sources")
endif()
message("no platform headers in: ${DIRS}")
