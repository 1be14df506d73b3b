# SPDX-License-Identifier: MIT
# Sanitizers and fuzzing for every target of this build (our code only: Qt is not instrumented).
#   -DTINTSCRIBE_SANITIZE=address,undefined   AddressSanitizer (with LeakSanitizer) and UBSan;
#                                             any report ends the program, so a test fails on it
#   -DTINTSCRIBE_FUZZ=ON                      the libFuzzer targets under fuzz/ (clang only)
# TINTSCRIBE_SANITIZER_ENVIRONMENT holds the environment the tests run the programs with.
set(TINTSCRIBE_SANITIZE "" CACHE STRING
    "Sanitizers for every target, as -fsanitize takes them (e.g. address,undefined)")
option(TINTSCRIBE_FUZZ "Build the libFuzzer targets under fuzz/ (clang only)" OFF)

set(TINTSCRIBE_SANITIZER_ENVIRONMENT "")
if(TINTSCRIBE_SANITIZE)
    add_compile_options(-fsanitize=${TINTSCRIBE_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TINTSCRIBE_SANITIZE})
    if(TINTSCRIBE_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
    set(suppressions ${PROJECT_SOURCE_DIR}/tests/lsan.supp)
    # intercept_tls_get_addr=0: the runtime of GCC 12 and clang 14 takes a thread's block of
    # dynamic TLS for one with the header glibc dropped in 2.25 whenever the block happens to
    # start 16 bytes into a page, reads a made-up range from the two words before it, and the
    # leak check at exit dies on it ("Tracer caught signal 11", about one run in a hundred of a
    # Qt test). The check still sees every thread's stack, static TLS and the heap.
    list(APPEND TINTSCRIBE_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
        "LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
if(TINTSCRIBE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TINTSCRIBE_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    # Coverage for libFuzzer in everything the targets link; the targets add the fuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
