# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix threads), run under wine.
# The libraries Debian does not ship for mingw (FreeType, HarfBuzz, libsodium, curl, ICU, libpng,
# libjpeg-turbo, GoogleTest) come from `scripts/bootstrap --windows`, which builds them into
# PLINQ_MINGW_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLINQ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLINQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLINQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLINQ_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_COMPILER ${PLINQ_MINGW_TRIPLE}-gcc-posix)

if(NOT PLINQ_MINGW_PREFIX)
  # Where scripts/mingw-deps put them: the same choice of folder.
  if(DEFINED ENV{PLINQ_MINGW_PREFIX})
    set(PLINQ_MINGW_PREFIX "$ENV{PLINQ_MINGW_PREFIX}")
  else()
    include(${CMAKE_CURRENT_LIST_DIR}/CacheFolder.cmake)
    plinq_cache_folder(_mingw_cache PLINQ_MINGW_CACHE mingw)
    set(PLINQ_MINGW_PREFIX "${_mingw_cache}/prefix")
  endif()
endif()
set(PLINQ_MINGW_PREFIX "${PLINQ_MINGW_PREFIX}" CACHE PATH "Windows libraries built by scripts/bootstrap --windows")

set(CMAKE_FIND_ROOT_PATH ${PLINQ_MINGW_PREFIX} /usr/${PLINQ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every library is static, so pkg-config must give the private dependencies too.
set(PKG_CONFIG_EXECUTABLE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-pkg-config CACHE FILEPATH "pkg-config for the Windows libraries")
set(ENV{PLINQ_MINGW_PREFIX} ${PLINQ_MINGW_PREFIX})

# zlib (libz-mingw-w64-dev) and the threads library come with DLLs beside their archives.
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static.cmake)

# One self-contained program: the compiler's own run-time libraries are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs (and their listing at build time) run under wine in a prefix of the build.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine)
