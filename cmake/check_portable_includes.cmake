# Fails when a source under one of DIRS includes a platform's own header or
# anything from src/host: the core must build and behave the same for every
# host, so Windows, X11 and browser code stays in its host. A processor's own
# headers (its intrinsics) are allowed in one file alone, SIMD_HOME, which
# holds the vector code and its portable form for every other processor.
#
#   cmake -DDIRS="dir;dir..." [-DSIMD_HOME=file] -P check_portable_includes.cmake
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
# x86's *intrin.h family (and the other processors' headers named after it),
# Arm's, WebAssembly's, POWER's, MIPS's and RISC-V's vector headers, and
# SIMDe, which spells one processor's intrinsics for the others.
set(processor_header_regex
    "^(.*intrin\\.h|arm_(neon|sve|acle)\\.h|wasm_simd128\\.h|altivec\\.h|msa\\.h|riscv_vector\\.h|simde/.*)$")
if(SIMD_HOME)
  get_filename_component(SIMD_HOME "${SIMD_HOME}" ABSOLUTE)
endif()

set(offenders)
foreach(dir IN LISTS DIRS)
  file(GLOB_RECURSE sources RELATIVE "${dir}" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.c" "${dir}/*.cc"
       "${dir}/*.cpp")
  list(SORT sources)
  foreach(source IN LISTS sources)
    get_filename_component(path "${dir}/${source}" ABSOLUTE)
    file(STRINGS "${dir}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    set(offending FALSE)
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      string(TOLOWER "${CMAKE_MATCH_1}" header)
      if(header MATCHES "${platform_header_regex}" OR
         (header MATCHES "${processor_header_regex}" AND NOT path STREQUAL "${SIMD_HOME}"))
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
  message(FATAL_ERROR "platform or processor headers in portable sources")
endif()
message("no platform headers, nor processor headers outside ${SIMD_HOME}, in: ${DIRS}")
