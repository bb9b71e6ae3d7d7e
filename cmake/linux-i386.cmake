# The archive code as a 32-bit Linux program, run under qemu-i386: the code
# paths the product takes as a 32-bit program (the decoders' 32-bit
# accumulator among them), tested on every machine, also where 32-bit
# programs do not start. Same compiler as the native build; linked
# statically, so qemu needs no 32-bit libraries. qemu's processor model comes
# from QEMU_CPU (test.sh runs the tests with every feature qemu knows and
# with none beyond the baseline).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# Position-dependent code, as in the Windows build: position-independent
# 32-bit code would keep a register for the global offset table.
# File offsets of 64 bits, as the Windows build has them: an archive may
# pass 2 and 4 GiB.
set(CMAKE_C_FLAGS_INIT "-m32 -fno-pie -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -fno-pie -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static -no-pie")
# A release build at the level the product's decoders are built at. Set as
# the cached flags themselves: CMake appends its own -O3 to the initial
# values a toolchain gives, and the later level wins.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Release flags: the product decoders' level" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Release flags: the product decoders' level" FORCE)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
