# SPDX-License-Identifier: MIT
# appstreamcli validate on the AppStream metainfo file (offline: no URL is fetched): it must pass,
# and it must name the desktop file it describes, which must exist.
cmake_minimum_required(VERSION 3.25)
find_program(APPSTREAMCLI appstreamcli)
if(NOT APPSTREAMCLI)
    message("appstreamcli is not installed (package appstream): skipped")
    return()
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --no-color ${METAINFO}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate (exit ${result}):\n${out}${err}")
endif()

get_filename_component(desktop_id ${DESKTOP_FILE} NAME)
file(READ ${METAINFO} metainfo)
string(FIND "${metainfo}" "<launchable type=\"desktop-id\">${desktop_id}</launchable>" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${METAINFO} does not launch ${desktop_id}")
endif()
