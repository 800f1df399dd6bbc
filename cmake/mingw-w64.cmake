# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model, which C++ threads need). Programs are linked statically, so that
# they import system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TROVELLA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TROVELLA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TROVELLA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TROVELLA_MINGW}-windres)

# Libraries and headers for Windows only: MinGW's own root and the
# dependencies that scripts/build-windows.sh builds into TROVELLA_WINDOWS_DEPS.
set(CMAKE_FIND_ROOT_PATH /usr/${TROVELLA_MINGW} ${TROVELLA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Unicode versions of the Windows API by default; Windows 10 or later.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
