# KESTRUNE_FUZZ: every library is built with the fuzzer's coverage and the address and undefined-behaviour
# sanitizers, and tests/fuzz adds one libFuzzer program per reader of outside data (scripts/fuzz runs them).
# libFuzzer comes with clang only.
option(KESTRUNE_FUZZ "Build the fuzz targets of tests/fuzz (needs clang)" OFF)
if(KESTRUNE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KESTRUNE_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()
