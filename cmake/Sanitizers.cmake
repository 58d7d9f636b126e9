# AddressSanitizer and UndefinedBehaviorSanitizer for every target when WITH_SANITIZERS is on.
# UBSan findings abort, so a test run fails on the first one instead of printing and passing.
# ThreadSanitizer (WITH_THREAD_SANITIZER) cannot share a build with AddressSanitizer: CI builds
# the cores and their tests once more with it, for the jobs' helper threads.
if(WITH_SANITIZERS AND WITH_THREAD_SANITIZER)
    message(FATAL_ERROR "WITH_SANITIZERS and WITH_THREAD_SANITIZER need separate builds")
endif()
if(WITH_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(WITH_THREAD_SANITIZER)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
