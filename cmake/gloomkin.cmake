# Build helpers shared by every area of the tree.

# One static library per source folder: every .cpp below the calling folder.
# Includes are written from the repository root ("engine/core/string.h").
function(gloomkin_add_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Environment every test runs with: no real audio device, SDL's offscreen
# video driver, and the sanitizer settings (leaks inside system libraries
# are suppressed in one commented file).
set(GLOOMKIN_TEST_ENV
    "ALSOFT_DRIVERS=null"
    "SDL_VIDEODRIVER=offscreen"
    "SDL_AUDIODRIVER=dummy"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# One test executable per *_test.cpp file of the calling folder.
#   gloomkin_add_tests(LIBS engine_core ...)
function(gloomkin_add_tests)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" prefix "${rel}")
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        set(target test_${prefix}_${stem})
        add_executable(${target} ${source})
        target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "${GLOOMKIN_TEST_ENV}" TIMEOUT 300)
    endforeach()
endfunction()
