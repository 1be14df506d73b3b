# SPDX-License-Identifier: MIT
# Makes the Debian package of this build in a folder of its own with CPack, then checks it with
# packaging/check-deb.sh: lintian --pedantic reports nothing, and hardening-check passes on both
# programs. Skipped, with the package to install, when a tool is missing.
cmake_minimum_required(VERSION 3.25)
foreach(tool_and_package lintian:lintian hardening-check:devscripts dpkg-deb:dpkg
        objdump:binutils)
    string(REPLACE ":" ";" tool_and_package ${tool_and_package})
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(found_${tool} ${tool})
    if(NOT found_${tool})
        message("${tool} is not installed (package ${package}): skipped")
        return()
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed (exit ${result}):\n${out}${err}")
endif()
file(GLOB packages ${WORK_DIR}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages, not one:\n${out}${err}")
endif()

execute_process(COMMAND sh ${CHECK_SCRIPT} ${packages} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the package does not pass lintian or hardening-check (see above)")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
