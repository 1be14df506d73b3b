# SPDX-License-Identifier: MIT
# ISA-L's igzip (deflate, inflate, and the CRC of PNG chunks) compiled to WebAssembly from
# Debian's source package of the libisal-dev the programs use (TINTSCRIBE_ISAL_SOURCES; ./dev
# fetches it), in the portable C that ISA-L builds on processors it has no assembly for. It is
# found as the machine's libisal is, through pkg-config, so the picture files' library builds on
# it unchanged.
if(NOT TINTSCRIBE_ISAL_SOURCES OR NOT EXISTS ${TINTSCRIBE_ISAL_SOURCES}/igzip/igzip.c)
    message(FATAL_ERROR "TINTSCRIBE_ISAL_SOURCES must name ISA-L's sources (./dev web fetches them)")
endif()
set(isal ${TINTSCRIBE_ISAL_SOURCES})
add_library(tintscribe_isal_wasm STATIC
    ${isal}/igzip/igzip.c ${isal}/igzip/hufftables_c.c ${isal}/igzip/igzip_base.c
    ${isal}/igzip/igzip_icf_base.c ${isal}/igzip/igzip_icf_body.c ${isal}/igzip/adler32_base.c
    ${isal}/igzip/flatten_ll.c ${isal}/igzip/encode_df.c ${isal}/igzip/huff_codes.c
    ${isal}/igzip/igzip_inflate.c ${isal}/igzip/proc_heap_base.c
    ${CMAKE_CURRENT_LIST_DIR}/isal_aliases.c
    ${isal}/crc/crc_base.c ${isal}/crc/crc64_base.c ${isal}/crc/crc_base_aliases.c)
target_include_directories(tintscribe_isal_wasm PRIVATE ${isal}/include ${isal}/igzip)
# Another project's code, built as it is.
target_compile_options(tintscribe_isal_wasm PRIVATE -w)
set_target_properties(tintscribe_isal_wasm PROPERTIES C_STANDARD 11)

# Its headers where the installed ones are, and a pkg-config file naming the library above.
set(isal_include ${CMAKE_BINARY_DIR}/isal-include)
file(COPY ${isal}/include/igzip_lib.h ${isal}/include/crc.h DESTINATION ${isal_include}/isa-l)
file(WRITE ${CMAKE_BINARY_DIR}/pkgconfig/libisal.pc
    "Name: libisal\nDescription: ISA-L's igzip in WebAssembly\nVersion: 2.30.0\n"
    "Cflags: -I${isal_include}\nLibs: -ltintscribe_isal_wasm\n")
set(ENV{PKG_CONFIG_PATH} ${CMAKE_BINARY_DIR}/pkgconfig)
find_package(PkgConfig REQUIRED)
