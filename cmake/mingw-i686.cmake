# The 32-bit Windows build: the product.
set(STUB_MINGW_PROCESSOR i686)
set(STUB_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
