# Warnings for the project's own targets. Third-party headers are system headers and stay quiet.
# WARNINGS_AS_ERRORS turns them into errors for these targets only, as CI builds (.ci/run), so a
# new warning in our code fails the build while a compiler's opinion of a library does not.
option(WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" OFF)
set(_quiet_system_headers "${CMAKE_CURRENT_LIST_DIR}/quiet_system_headers.h")

function(enable_project_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
        $<$<BOOL:${WARNINGS_AS_ERRORS}>:-Werror>)
    # GCC's false -Wrestrict inside libstdc++'s string code, silenced in that header only.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE
            $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-include${_quiet_system_headers}>)
    endif()
endfunction()
