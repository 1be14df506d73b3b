# SPDX-License-Identifier: MIT
# Each manual page names the version that project() sets: its .TH line ends in
# "Tintscribe MAJOR.MINOR" "User Commands". The pages are written by hand, so a new version
# in CMakeLists.txt fails here until they follow.
cmake_minimum_required(VERSION 3.25)
file(GLOB pages ${MAN_DIR}/*.1)
if(NOT pages)
    message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()
foreach(page IN LISTS pages)
    file(STRINGS ${page} title REGEX "^\\.TH ")
    string(FIND "${title}" "\"Tintscribe ${VERSION}\"" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${page}: its .TH line does not name Tintscribe ${VERSION}:\n${title}")
    endif()
endforeach()
