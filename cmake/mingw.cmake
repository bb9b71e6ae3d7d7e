# Cross-compiling a Windows build with MinGW-w64, for the processor and the
# Wine width the toolchain file that includes this one names
# (STUB_MINGW_PROCESSOR: i686 or x86_64; STUB_WINE_ARCH: win32 or win64).
# The -posix compilers provide std::thread and std::condition_variable, which
# the test framework needs; the runtime is linked statically so no MinGW DLL
# ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${STUB_MINGW_PROCESSOR})
set(CMAKE_C_COMPILER ${STUB_MINGW_PROCESSOR}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${STUB_MINGW_PROCESSOR}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${STUB_MINGW_PROCESSOR}-w64-mingw32-windres)
# The MinGW system's libraries, and xz's liblzma for the packer, which
# scripts/install-deps.sh builds from Debian's source package.
set(CMAKE_FIND_ROOT_PATH /usr/${STUB_MINGW_PROCESSOR}-w64-mingw32
    ${CMAKE_CURRENT_LIST_DIR}/../build/deps/mingw-liblzma/${STUB_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run under the Wine of this width (scripts/wine.sh names the loader).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh ${STUB_WINE_ARCH})
