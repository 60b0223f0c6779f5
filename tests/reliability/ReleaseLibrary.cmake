# JUCE compiled once for every sanitizer: the sanitizer programs link the main build's library
# (build/, made by scripts/build) for JUCE, through the imported target talvorn_release_library,
# and compile their own copies of the instrument's sources with their sanitizer's flags. Those
# copies come first on the link line, so the linker takes every instrument symbol from them and
# pulls only JUCE, and whatever a program did not compile itself (the editor, in the thread and
# real-time checks), out of the library. A program that compiled
# nothing itself gets the release engine exactly as the plug-in ships it.
#
# The including project add_subdirectory's the top-level project first, for the TALVORN target's
# definitions and include folders and for TalvornResources. Its own targets, made after this file,
# are compiled the way the top-level project compiles its own: C++17 through the shared ccache.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

get_filename_component(TALVORN_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(TALVORN_RELEASE_BUILD "${TALVORN_ROOT}/build" CACHE PATH "The main build folder (scripts/build)")
set(TALVORN_RELEASE_LIBRARY "${TALVORN_RELEASE_BUILD}/TALVORN_artefacts/Release/libTALVORN_SharedCode.a")

add_library(talvorn_release_library STATIC IMPORTED GLOBAL)
set_target_properties(talvorn_release_library PROPERTIES IMPORTED_LOCATION "${TALVORN_RELEASE_LIBRARY}")
# What Debian's JUCE modules take from the system on Linux.
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(talvorn_release_library INTERFACE
    TalvornResources Freetype::Freetype PNG::PNG JPEG::JPEG atomic rt dl pthread)

file(GLOB TALVORN_PROCESSOR_SOURCES CONFIGURE_DEPENDS
    "${TALVORN_ROOT}/processor/*.cpp" "${TALVORN_ROOT}/processor/dsp/*.cpp")
file(GLOB TALVORN_EDITOR_SOURCES CONFIGURE_DEPENDS "${TALVORN_ROOT}/editor/*.cpp" "${TALVORN_ROOT}/platform/*.cpp")

# Sources compiled as the plug-in compiles them (same definitions, include folders and symbol
# visibility), plus the given options.
function(talvorn_add_instrumented name)
    cmake_parse_arguments(ARG "" "" "SOURCES;OPTIONS" ${ARGN})
    add_library(${name} OBJECT ${ARG_SOURCES})
    talvorn_compile_like_plugin(${name} ${ARG_OPTIONS})
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(talvorn_compile_like_plugin target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:TALVORN,INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:TalvornResources,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:TALVORN,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE -Wall -Wextra ${ARGN})
    add_dependencies(${target} TalvornResources)
endfunction()

# A program of its own sources, the given object libraries and the release library.
function(talvorn_add_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;OBJECTS;OPTIONS;LINK_OPTIONS;LIBRARIES" ${ARGN})
    set(objects)
    foreach(library IN LISTS ARG_OBJECTS)
        list(APPEND objects $<TARGET_OBJECTS:${library}>)
    endforeach()
    add_executable(${name} ${ARG_SOURCES} ${objects})
    talvorn_compile_like_plugin(${name} ${ARG_OPTIONS})
    target_link_options(${name} PRIVATE ${ARG_LINK_OPTIONS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} talvorn_support talvorn_release_library)
endfunction()

if(NOT EXISTS "${TALVORN_RELEASE_LIBRARY}")
    message(STATUS "${TALVORN_RELEASE_LIBRARY} is not built yet: run scripts/build before building here")
endif()
