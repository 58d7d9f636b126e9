# AddressSanitizer and UndefinedBehaviorSanitizer for every target when WITH_SANITIZERS is on.
# UBSan findings abort, so a test run fails on the first one instead of printing and passing.
if(WITH_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
