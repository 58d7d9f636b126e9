# SPDX-License-Identifier: MIT
# Run by cpack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS): removes the
# .comment and .note sections (the compiler's name and version) from every ELF file, as
# Debian's dh_strip does. CPACK_STRIP_FILES has already taken out the symbols.
if(NOT CPACK_STRIP_PROGRAM)
    message(FATAL_ERROR "No strip program was found when the build was configured")
endif()
set(staging "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT staging OR NOT IS_DIRECTORY "${staging}" OR staging STREQUAL "/")
    message(FATAL_ERROR "cpack named no staging folder (CPACK_TEMPORARY_DIRECTORY='${staging}')")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${staging}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(
            COMMAND "${CPACK_STRIP_PROGRAM}" --remove-section=.comment --remove-section=.note
                    "${file}"
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${CPACK_STRIP_PROGRAM} failed on ${file}")
        endif()
    endif()
endforeach()
