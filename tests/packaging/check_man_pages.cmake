# SPDX-License-Identifier: MIT
# Each manual page formats with groff's man macros without a single warning.
cmake_minimum_required(VERSION 3.25)
find_program(GROFF groff)
if(NOT GROFF)
    message("groff is not installed (package groff-base): skipped")
    return()
endif()
file(GLOB pages ${MAN_DIR}/*.1)
if(NOT pages)
    message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()
foreach(page IN LISTS pages)
    execute_process(COMMAND ${GROFF} -man -ww -z -Tutf8 ${page}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT "${err}" STREQUAL "")
        message(FATAL_ERROR "${page} (groff exit ${result}):\n${err}")
    endif()
endforeach()
