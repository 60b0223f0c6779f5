# Cross-builds the 64-bit Windows plug-in on Debian with MinGW-w64.
# The posix thread model is required: the win32 one has no std::mutex or std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TALVORN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVORN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVORN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVORN_MINGW_TRIPLE}-windres)

# Static libpng and libjpeg built for MinGW by scripts/setup-windows live in a cache outside the clone.
if(NOT TALVORN_MINGW_PREFIX)
    if(DEFINED ENV{TALVORN_MINGW_PREFIX})
        set(TALVORN_MINGW_PREFIX "$ENV{TALVORN_MINGW_PREFIX}")
    else()
        set(TALVORN_MINGW_PREFIX "$ENV{HOME}/.cache/talvorn-mingw/prefix")
    endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALVORN_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVORN_MINGW_TRIPLE} "${TALVORN_MINGW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
