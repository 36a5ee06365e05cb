# Cross-compilation for Windows with Debian's MinGW-w64 compilers (the -posix
# variants). ZELMAR_WINDOWS_ARCH chooses the target: x86_64 (64-bit, the
# default) or i686 (32-bit).
set(ZELMAR_WINDOWS_ARCH x86_64 CACHE STRING "Windows target: x86_64 or i686")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELMAR_WINDOWS_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZELMAR_WINDOWS_ARCH})
set(CMAKE_CXX_COMPILER ${ZELMAR_WINDOWS_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${ZELMAR_WINDOWS_ARCH}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELMAR_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and the thread library go into each program, so an .exe runs
# on a bare Windows without extra DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
