# Configures the project apart, once with GoogleTest hidden and once with libvterm (found
# through pkg-config) hidden, as on a machine that has not installed them: the configure
# must not stop, its one message must name every suite left out with what it lacks, and
# with GoogleTest hidden the program must still build and run; with no build type named,
# a single-config generator builds RelWithDebInfo. Run by ctest with
# cmake -P; SOURCE_DIR, WORK_DIR, GENERATOR, CXX_COMPILER, CXX_FLAGS, WERROR and
# HAVE_GOOGLETEST come from the build that runs it.

set(failures 0)
macro(fail text)
    message("FAILED: ${text}")
    math(EXPR failures "${failures} + 1")
endmacro()

# The configure's output; what follows the three arguments is given to cmake as well.
function(configure_hiding build_dir hidden_package output_var)
    file(REMOVE_RECURSE "${build_dir}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build_dir}" -G "${GENERATOR}"
                "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
                "-DZUZIDEZ_WERROR=${WERROR}" "-DCMAKE_DISABLE_FIND_PACKAGE_${hidden_package}=ON"
                ${ARGN}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message("${output}")
        message(FATAL_ERROR "FAILED: the configure without ${hidden_package} stopped (${status})")
    endif()
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# The one line that names the suites left out, or "" with a failure when there is not
# exactly one.
function(left_out_line output result)
    string(REGEX MATCHALL "Test suites left out [^\n]*" lines "${output}")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
        message("${output}")
        message("FAILED: ${count} messages name the suites left out, not one")
        set(${result} "" PARENT_SCOPE)
    else()
        set(${result} "${lines}" PARENT_SCOPE)
    endif()
endfunction()

function(expect_left_out line suite lacking)
    if(NOT line MATCHES "[ ,]${suite} \\(no [^)]*${lacking}[^)]*\\)")
        message("FAILED: \"${line}\" does not name ${suite} as lacking ${lacking}")
        set(failures_here 1 PARENT_SCOPE)
    endif()
endfunction()

function(expect_built line suite)
    if(line MATCHES "[ ,]${suite} \\(")
        message("FAILED: \"${line}\" leaves out ${suite}, which lacks nothing")
        set(failures_here 1 PARENT_SCOPE)
    endif()
endfunction()

# GoogleTest hidden: every suite is left out, and the program is built and runs.
set(failures_here 0)
configure_hiding("${WORK_DIR}/no-gtest" GTest output -DCMAKE_BUILD_TYPE=Debug)
left_out_line("${output}" line)
if(line STREQUAL "")
    set(failures_here 1)
endif()
foreach(suite unit_tests painter_tests program_tests tmux_tests check_tests key_table_tests)
    expect_left_out("${line}" ${suite} GoogleTest)
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/no-gtest" --target zuzidez
                        --parallel 4
                RESULT_VARIABLE status OUTPUT_VARIABLE build_output ERROR_VARIABLE build_output)
if(NOT status EQUAL 0)
    message("${build_output}")
    message("FAILED: the program did not build without GoogleTest")
    set(failures_here 1)
else()
    execute_process(COMMAND "${WORK_DIR}/no-gtest/zuzidez" --version
                    RESULT_VARIABLE status OUTPUT_VARIABLE version)
    if(NOT status EQUAL 0 OR NOT version MATCHES "^zuzidez ")
        message("FAILED: the program built without GoogleTest gave ${status}: ${version}")
        set(failures_here 1)
    endif()
endif()
if(failures_here)
    fail("without GoogleTest")
endif()

# libvterm hidden: the suites that read the screen are left out, the others stay. No
# build type is named, and the one a single-config generator is given is RelWithDebInfo.
set(failures_here 0)
configure_hiding("${WORK_DIR}/no-vterm" PkgConfig output)
file(STRINGS "${WORK_DIR}/no-vterm/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT GENERATOR MATCHES "Multi-Config|Visual Studio|Xcode"
   AND NOT build_type MATCHES "=RelWithDebInfo$")
    message("FAILED: with no build type named the build is \"${build_type}\"")
    set(failures_here 1)
endif()
left_out_line("${output}" line)
if(line STREQUAL "")
    set(failures_here 1)
endif()
foreach(suite painter_tests tmux_tests check_tests key_table_tests)
    expect_left_out("${line}" ${suite} libvterm)
endforeach()
if(HAVE_GOOGLETEST)
    foreach(suite unit_tests program_tests)
        expect_built("${line}" ${suite})
    endforeach()
endif()
if(failures_here)
    fail("without libvterm")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} of the configures without a test library failed")
endif()
