# Hardening of optimised builds, the flags Debian builds its own packages with: checked string
# and memory functions (_FORTIFY_SOURCE), stack canaries, a read-only relocation table bound at
# start, and position-independent executables. Debug builds stay as they are, and so do the
# sanitizer and fuzzing builds, whose run-time libraries replace the same functions.
option(WITH_HARDENING "Harden Release, RelWithDebInfo and MinSizeRel builds" ON)

set(HARDENED_BUILD OFF)
if(WITH_HARDENING AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT WITH_SANITIZERS AND NOT WITH_THREAD_SANITIZER AND NOT FUZZ_WITH_LIBFUZZER)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # -U first: some compilers define _FORTIFY_SOURCE themselves, and a second -D would warn.
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                        -fstack-clash-protection)
    add_link_options(-Wl,-z,relro,-z,now)
    set(HARDENED_BUILD ON)
endif()
