# SPDX-License-Identifier: MIT
# `cmake --install` into an empty prefix, then checks what a desktop needs from it: the programs,
# the desktop file, the icon in every theme size (and scalable), and the manual pages.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (exit ${result}):\n${out}${err}")
endif()

set(failures "")
macro(expect path)
    if(NOT EXISTS ${PREFIX}/${path})
        string(APPEND failures "\n  missing: ${path}")
    endif()
endmacro()

set(programs tintscribe)
if(EXPECT_CLI)
    list(APPEND programs tintscribe-cli)
endif()
foreach(program IN LISTS programs)
    expect(bin/${program})
    if(EXISTS ${PREFIX}/bin/${program})
        file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PREFIX}/bin/${program}
            UNRESOLVED_DEPENDENCIES_VAR unresolved RESOLVED_DEPENDENCIES_VAR resolved)
        if(unresolved)
            string(APPEND failures "\n  bin/${program} needs libraries not found: ${unresolved}")
        endif()
    endif()
    # A manual page, compressed or not.
    if(NOT EXISTS ${PREFIX}/share/man/man1/${program}.1.gz
            AND NOT EXISTS ${PREFIX}/share/man/man1/${program}.1)
        string(APPEND failures "\n  missing: share/man/man1/${program}.1(.gz)")
    endif()
endforeach()

expect(share/applications/tintscribe.desktop)
expect(share/metainfo/org.example.tintscribe.metainfo.xml)
expect(share/icons/hicolor/scalable/apps/tintscribe.svg)
foreach(size 16 32 48 64 128 256)
    set(icon share/icons/hicolor/${size}x${size}/apps/tintscribe.png)
    expect(${icon})
    if(EXISTS ${PREFIX}/${icon})
        # A PNG's width and height are the two big-endian words at bytes 16 ... 23.
        file(READ ${PREFIX}/${icon} header OFFSET 16 LIMIT 8 HEX)
        string(SUBSTRING "${header}" 0 8 width)
        string(SUBSTRING "${header}" 8 8 height)
        math(EXPR width "0x${width}")
        math(EXPR height "0x${height}")
        if(NOT width EQUAL size OR NOT height EQUAL size)
            string(APPEND failures "\n  ${icon} is ${width} x ${height} pixels")
        endif()
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "the install tree in ${PREFIX} is not complete:${failures}")
endif()
file(REMOVE_RECURSE ${PREFIX})
