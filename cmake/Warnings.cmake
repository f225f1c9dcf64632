# Warnings as errors on our own code only.
add_library(kestrune_warnings INTERFACE)
if(MSVC)
    target_compile_options(kestrune_warnings INTERFACE /W4 /WX /permissive-)
else()
    target_compile_options(kestrune_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                       -Woverloaded-virtual -Werror)
    # Clang's -Wshadow also counts a parameter of a nested class's method that shares a name with a field of the
    # enclosing class, which GCC (the compiler that holds the line here) rightly lets pass.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(kestrune_warnings INTERFACE -Wno-error=shadow)
    endif()
endif()
