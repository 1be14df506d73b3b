# SPDX-License-Identifier: MIT
# The hardening Debian's dpkg-buildflags gives a package built on Debian 12, for every target of
# a hardened build: position-independent executables, -fstack-protector-strong,
# -D_FORTIFY_SOURCE=2, -fcf-protection, -fstack-clash-protection, format-string checks, and a
# read-only relocation table bound at start-up (-z relro -z now). hardening-check (devscripts)
# checks the result.
#   -DTINTSCRIBE_HARDENING=ON|OFF    on by default in Release builds without sanitizers; off in
#                                    the others (_FORTIFY_SOURCE needs optimisation, and the
#                                    sanitizers check more than it does)
# Release builds also map the source and build folders to "." in what they record of file names,
# so that the same commit built in two folders gives the same binaries.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT TINTSCRIBE_SANITIZE AND NOT TINTSCRIBE_FUZZ)
    set(hardening_default ON)
else()
    set(hardening_default OFF)
endif()
option(TINTSCRIBE_HARDENING "Build with Debian's hardening flags" ${hardening_default})

if(TINTSCRIBE_HARDENING)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
        -Wformat -Werror=format-security)
    add_compile_definitions(_FORTIFY_SOURCE=2)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options("$<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
        "$<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")
endif()
