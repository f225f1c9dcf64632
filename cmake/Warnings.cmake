# Warnings as errors on our own code only.
add_library(kestrune_warnings INTERFACE)
if(MSVC)
    target_compile_options(kestrune_warnings INTERFACE /W4 /WX /permissive-)
else()
    target_compile_options(kestrune_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                       -Woverloaded-virtual -Werror)
endif()
