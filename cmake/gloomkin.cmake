# Build helpers shared by every area of the tree.

# One static library per source folder: every .cpp below the calling folder.
# Includes are written from the repository root ("engine/core/string.h").
function(gloomkin_add_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Sanitizer settings and leak suppressions are compiled into each test program
# (tests/sanitizer_defaults.cpp); the tests set the SDL and audio drivers they need.
set(GLOOMKIN_TEST_SUPPORT ${PROJECT_SOURCE_DIR}/tests/sanitizer_defaults.cpp)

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
        add_executable(${target} ${source} ${GLOOMKIN_TEST_SUPPORT})
        target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 300)
    endforeach()
endfunction()
