# Cross-build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu, against
# the multiarch :arm64 development packages; the programs run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config of the target")
# The loader and the libraries come from the multiarch packages, which is
# where the arm64 loader looks for them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
