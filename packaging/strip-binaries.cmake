# SPDX-License-Identifier: MIT
# Run by CPack on its staging folder before it makes the package: strips each program the way
# Debian's dh_strip does, without the symbols a program does not need and without the compiler's
# .comment and .note sections, which nothing reads at run time.
if(NOT CPACK_TINTSCRIBE_STRIP)
    message(FATAL_ERROR "no strip program was found when the build was configured")
endif()
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
    message(FATAL_ERROR "no programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_TINTSCRIBE_STRIP} --remove-section=.comment
            --remove-section=.note --strip-unneeded ${program}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${CPACK_TINTSCRIBE_STRIP} ${program} failed (exit ${result})")
    endif()
endforeach()
