# JUCE's modules are compiled once into one archive that every product, tool and test links.

set(KESTRUNE_JUCE_DIR "" CACHE PATH "A JUCE 8 checkout (scripts/ fetch one into the cache)")
if(NOT EXISTS "${KESTRUNE_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "KESTRUNE_JUCE_DIR does not point at a JUCE checkout: '${KESTRUNE_JUCE_DIR}'. "
                        "Run scripts/build, or pass -DKESTRUNE_JUCE_DIR=<path to JUCE 8>.")
endif()
add_subdirectory(${KESTRUNE_JUCE_DIR} juce EXCLUDE_FROM_ALL)

add_library(juce_once STATIC)
foreach(m core events data_structures graphics gui_basics gui_extra audio_basics audio_formats
          audio_processors audio_devices audio_utils dsp)
    get_target_property(sources juce_${m} INTERFACE_SOURCES)
    target_sources(juce_once PRIVATE ${sources})
    set_property(TARGET juce_${m} PROPERTY INTERFACE_SOURCES "")
    target_link_libraries(juce_once PUBLIC juce::juce_${m})
endforeach()
target_compile_definitions(juce_once
    PUBLIC JUCE_WEB_BROWSER=1 JUCE_USE_CURL=1 JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_VST3_CAN_REPLACE_VST2=0
           JUCE_DISABLE_JUCE_VERSION_PRINTING=1 JUCE_STRICT_REFCOUNTEDPOINTER=1
    PRIVATE JUCE_STANDALONE_APPLICATION=0 JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1)
target_link_libraries(juce_once PUBLIC juce::juce_recommended_config_flags)
# JUCE declares its pkg-config dependency targets on Linux only.
if(UNIX AND NOT APPLE)
    target_link_libraries(juce_once PUBLIC juce::pkgconfig_JUCE_CURL_LINUX_DEPS juce::pkgconfig_JUCE_IMG_LINUX_DEPS
                                    PRIVATE juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS)
    juce_link_with_embedded_linux_subprocess(juce_once)
endif()
# JUCE's headers are not ours: keep our warning flags off them.
foreach(m core events data_structures graphics gui_basics gui_extra audio_basics audio_formats
          audio_processors audio_devices audio_utils dsp audio_plugin_client)
    get_target_property(dirs juce_${m} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
        set_property(TARGET juce_${m} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${dirs})
    endif()
endforeach()
