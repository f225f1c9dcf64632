# Build settings of the whole family, in one place. Products declare themselves with
# kestrune_add_product (cmake/Product.cmake) by the key of their row here.

set(KESTRUNE_VENDOR "Kestrune")
set(KESTRUNE_VERSION "0.13.0")
set(KESTRUNE_MANUFACTURER_CODE "Qzmk")
set(KESTRUNE_SITE "https://kestrune.example" CACHE STRING "Site address for update checks and links")
set(KESTRUNE_WRITE_FACTORY_PRESETS OFF CACHE BOOL "Let the build write factory presets back to their source folder")

# The product slug table, in its fixed order: the multi-effect, the distortion, the modulation plug-in,
# a further product of the maker without a module here, the reverb, the granular plug-in, the sequencer
# and its free edition.
set(KESTRUNE_SLUGS talvik glitchen modulation kestrune-one reverb mirrel pasquin pasquin-free)

# key            product name              code  VST3 category            slug          dev port
set(KESTRUNE_PRODUCTS
    "talvik|Kestrune Talvik|Ktlv|Fx|talvik|5171"
    "mirrel|Kestrune Mirrel|Kmrl|Fx|mirrel|5172"
    "modulation|Kestrune Modulation|Kmod|Fx|modulation|5173"
    "glitchen|Kestrune Glitchen|Kgln|Fx|glitchen|5174"
    "reverb|Kestrune Reverb|Krev|Fx|reverb|5175"
    "pasquin|Kestrune Pasquin|Kpsq|Instrument|pasquin|5176"
    "pasquin-free|Kestrune Pasquin Free|Kpsf|Instrument|pasquin-free|5177")

function(kestrune_product_settings key)
    foreach(row IN LISTS KESTRUNE_PRODUCTS)
        string(REPLACE "|" ";" fields "${row}")
        list(GET fields 0 k)
        if(k STREQUAL key)
            list(GET fields 1 name)
            list(GET fields 2 code)
            list(GET fields 3 category)
            list(GET fields 4 slug)
            list(GET fields 5 port)
            set(PRODUCT_NAME "${name}" PARENT_SCOPE)
            set(PRODUCT_CODE "${code}" PARENT_SCOPE)
            set(PRODUCT_CATEGORY "${category}" PARENT_SCOPE)
            set(PRODUCT_SLUG "${slug}" PARENT_SCOPE)
            set(PRODUCT_DEV_PORT "${port}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "No product '${key}' in cmake/Settings.cmake")
endfunction()

# The family-wide settings for C++: vendor, version, site and the slug table.
string(REPLACE ";" "\", \"" KESTRUNE_SLUGS_CXX "${KESTRUNE_SLUGS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/KestruneFamily.h.in ${PROJECT_BINARY_DIR}/generated/KestruneFamily.h @ONLY)
add_library(kestrune_family_settings INTERFACE)
target_include_directories(kestrune_family_settings INTERFACE ${PROJECT_BINARY_DIR}/generated)
