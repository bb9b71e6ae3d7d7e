# The 64-bit Windows build, whose tests run where 32-bit programs cannot.
set(STUB_MINGW_PROCESSOR x86_64)
set(STUB_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
