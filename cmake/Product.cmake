include(Pages)

# kestrune_add_product(KEY
#     SOURCES file...          the product's own code
#     LIBS target...           the shared layers it is made of
#     [PRESETS dir]            factory presets (XML files) to embed
#     [PAGE dir]               the page's source folder (jsui), built and embedded as jsui.zip (Pages.cmake)
#     [MIDI_EFFECT])           a MIDI generator rather than an audio effect
#
# Declares one VST3 product from its row in Settings.cmake. The bundle is built into
# build/<preset>/vst3/<product name>.vst3, and the product gets a generated header
# "KestruneBuildSettings.h" with its identity.
function(kestrune_add_product key)
    cmake_parse_arguments(P "MIDI_EFFECT" "PRESETS;PAGE" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    kestrune_product_settings(${key})
    set(target kestrune-${key})

    set(midi_args)
    if(P_MIDI_EFFECT)
        set(midi_args IS_SYNTH FALSE NEEDS_MIDI_INPUT TRUE NEEDS_MIDI_OUTPUT TRUE IS_MIDI_EFFECT FALSE)
    else()
        set(midi_args IS_SYNTH FALSE NEEDS_MIDI_INPUT FALSE NEEDS_MIDI_OUTPUT FALSE IS_MIDI_EFFECT FALSE)
    endif()

    juce_add_plugin(${target}
        PRODUCT_NAME "${PRODUCT_NAME}"
        COMPANY_NAME "${KESTRUNE_VENDOR}"
        COMPANY_WEBSITE "${KESTRUNE_SITE}"
        VERSION "${KESTRUNE_VERSION}"
        PLUGIN_MANUFACTURER_CODE "${KESTRUNE_MANUFACTURER_CODE}"
        PLUGIN_CODE "${PRODUCT_CODE}"
        FORMATS VST3
        VST3_CATEGORIES ${PRODUCT_CATEGORY}
        ${midi_args}
        EDITOR_WANTS_KEYBOARD_FOCUS TRUE
        # JUCE builds the bundle in the target's artefacts folder (JUCE_PLUGIN_ARTEFACT_FILE) and copies it here;
        # moving the library's output folder instead would leave the bundle without its library.
        COPY_PLUGIN_AFTER_BUILD TRUE
        VST3_COPY_DIR "${PROJECT_BINARY_DIR}/vst3")

    if(KESTRUNE_WRITE_FACTORY_PRESETS)
        set(KESTRUNE_WRITE_FACTORY_PRESETS_VALUE true)
    else()
        set(KESTRUNE_WRITE_FACTORY_PRESETS_VALUE false)
    endif()
    set(PRODUCT_PRESET_SOURCE "")
    if(P_PRESETS AND KESTRUNE_WRITE_FACTORY_PRESETS)
        set(PRODUCT_PRESET_SOURCE "${P_PRESETS}")
    endif()
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/generated/${key}")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/KestruneBuildSettings.h.in" "${generated}/KestruneBuildSettings.h" @ONLY)
    target_include_directories(${target} PRIVATE "${generated}" "${CMAKE_CURRENT_SOURCE_DIR}")
    target_sources(${target} PRIVATE ${P_SOURCES})
    target_compile_definitions(${target} PRIVATE ${P_DEFINITIONS})
    target_link_libraries(${target} PRIVATE ${P_LIBS} juce_once juce::juce_audio_plugin_client kestrune_warnings)

    if(P_PRESETS)
        file(GLOB presets CONFIGURE_DEPENDS "${P_PRESETS}/*.xml")
        if(presets)
            juce_add_binary_data(${target}_presets NAMESPACE FactoryPresetData HEADER_NAME FactoryPresetData.h
                                 SOURCES ${presets})
            target_link_libraries(${target} PRIVATE ${target}_presets)
        endif()
    endif()
    if(P_PAGE)
        kestrune_embed_page(${target} "${P_PAGE}")
    endif()
    set_property(GLOBAL APPEND PROPERTY KESTRUNE_PRODUCT_TARGETS ${target})
endfunction()
