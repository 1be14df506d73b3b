# SPDX-License-Identifier: MIT
# Every test runs in one language, whatever the machine's: the messages the tests compare carry
# the system's own words (strerror: "No space left on device"), which a machine set to another
# language gives in that language. C.UTF-8 is built into the C library, so it needs no locale
# to be installed; an empty LANGUAGE keeps gettext from picking a translation of its own.
set(TINTSCRIBE_TEST_LOCALE LC_ALL=C.UTF-8 LANGUAGE=)

# Gives every test of the calling directory the fixed language. It runs once the directory has
# been read, after the set_tests_properties(... ENVIRONMENT ...) calls that would otherwise
# replace it.
function(tintscribe_fixed_locale_now)
    get_property(tests DIRECTORY PROPERTY TESTS)
    if(tests)
        set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${TINTSCRIBE_TEST_LOCALE})
    endif()
endfunction()

# Call in every directory that adds tests (tintscribe_add_test does); more calls do no harm.
function(tintscribe_fixed_locale)
    get_property(scheduled DIRECTORY PROPERTY TINTSCRIBE_FIXED_LOCALE)
    if(NOT scheduled)
        set_property(DIRECTORY PROPERTY TINTSCRIBE_FIXED_LOCALE TRUE)
        cmake_language(DEFER CALL tintscribe_fixed_locale_now)
    endif()
endfunction()
