# GoogleTest from the sources Debian's googletest package ships, built with
# whatever compiler and flags this tree uses (native, sanitizers, mingw).
set(RIVO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${RIVO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Natively every test case is its own ctest test. Under Wine a process start
# is costly (about 45 s for 32-bit), so a cross-built suite runs as one test.
# Each has a time limit, so that a fault that keeps a test from ending fails
# the run with the test's name instead of stopping it: a minute for a case,
# ten for a whole program under Wine; TIMEOUT gives a program more.
#   rivo_add_gtest(TARGET [TIMEOUT SECONDS])
function(rivo_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "")
    if(CMAKE_CROSSCOMPILING)
        if(NOT arg_TIMEOUT)
            set(arg_TIMEOUT 600)
        endif()
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    else()
        if(NOT arg_TIMEOUT)
            set(arg_TIMEOUT 60)
        endif()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
endfunction()

# GoogleTest with a main that fails a run in which no test ran
# (cmake/gtest_run.h); programs with a main of their own link rivo_gtest and
# call RunAllTestsRequiringOne.
add_library(rivo_gtest INTERFACE)
target_include_directories(rivo_gtest INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rivo_gtest INTERFACE GTest::gtest)
add_library(rivo_gtest_main STATIC ${CMAKE_CURRENT_LIST_DIR}/gtest_main.cpp)
target_link_libraries(rivo_gtest_main PUBLIC rivo_gtest)
