# SPDX-License-Identifier: MIT
# desktop-file-validate on the desktop file: it must print nothing at all (no error, no hint),
# and the file must start the program with one file and offer it for BMP and PNG pictures.
cmake_minimum_required(VERSION 3.25)
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
    message("desktop-file-validate is not installed (package desktop-file-utils): skipped")
    return()
endif()
execute_process(COMMAND ${VALIDATE} ${DESKTOP_FILE}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate (exit ${result}):\n${out}${err}")
endif()

file(STRINGS ${DESKTOP_FILE} lines)
foreach(wanted "Exec=tintscribe %f" "Icon=tintscribe" "MimeType=image/bmp;image/png;"
        "Type=Application")
    if(NOT wanted IN_LIST lines)
        message(FATAL_ERROR "${DESKTOP_FILE} lacks the line \"${wanted}\"")
    endif()
endforeach()
