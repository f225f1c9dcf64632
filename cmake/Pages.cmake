# kestrune_embed_page(TARGET SOURCE_DIR): builds the page whose sources are in SOURCE_DIR (a product's jsui folder,
# one workspace of the npm workspace at the top of the tree) into the build tree at build time, zips the output
# as jsui.zip and links it into the target's binary data (namespace PageData, header PageData.h).
#
# The page is rebuilt when its sources, the page kit's sources or package-lock.json change. The build runs this
# file in script mode, which installs the npm packages first when package-lock.json is newer than them.

if(CMAKE_SCRIPT_MODE_FILE)
    # cmake -DROOT=... -DWORKSPACE=... -DOUT=... -DSTAMP=... -DLOCK=... -DNPM=... -DJUCE_DIR=... -P Pages.cmake
    # Pages build side by side; one of them installs the packages while the others wait for it.
    file(LOCK "${LOCK}" GUARD PROCESS TIMEOUT 600)
    set(installed "${ROOT}/node_modules/.package-lock.json")
    if(NOT EXISTS "${installed}" OR "${ROOT}/package-lock.json" IS_NEWER_THAN "${installed}")
        execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                        WORKING_DIRECTORY "${ROOT}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(LOCK "${LOCK}" RELEASE)
    set(ENV{KESTRUNE_JUCE_DIR} "${JUCE_DIR}")
    set(ENV{KESTRUNE_PAGE_OUT} "${OUT}")
    set(ENV{VITE_CONFIG_NATIVE_IGNORE_WARNING} "true")
    execute_process(COMMAND "${NPM}" run --silent build --workspace "${WORKSPACE}" -- --logLevel warn
                    WORKING_DIRECTORY "${ROOT}" COMMAND_ERROR_IS_FATAL ANY)
    file(TOUCH "${STAMP}")
    return()
endif()

function(kestrune_embed_page target source_dir)
    find_program(KESTRUNE_NPM npm)
    if(NOT KESTRUNE_NPM)
        message(FATAL_ERROR "The page of ${target} is built with npm, which is not installed (Node.js 20 or later).")
    endif()

    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}-page")
    set(out "${base}/dist")
    set(stamp "${base}/dist.stamp")
    set(zip "${base}/jsui.zip")
    set(kit "${PROJECT_SOURCE_DIR}/shared/jsui")
    file(RELATIVE_PATH workspace "${PROJECT_SOURCE_DIR}" "${source_dir}")
    # Every page's sources, not only this one's: an edition's page may build another page's sources.
    file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/plugins/*/jsui/src/*" "${kit}/src/*")
    file(GLOB page_files CONFIGURE_DEPENDS "${source_dir}/*.html" "${source_dir}/*.ts" "${source_dir}/*.json"
         "${kit}/*.ts" "${kit}/*.json")

    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DWORKSPACE=${workspace} -DOUT=${out}
                -DSTAMP=${stamp} -DLOCK=${PROJECT_BINARY_DIR}/npm-install.lock -DNPM=${KESTRUNE_NPM}
                -DJUCE_DIR=${KESTRUNE_JUCE_DIR}
                -P "${PROJECT_SOURCE_DIR}/cmake/Pages.cmake"
        DEPENDS ${page_sources} ${page_files} "${PROJECT_SOURCE_DIR}/package-lock.json"
                "${PROJECT_SOURCE_DIR}/cmake/Pages.cmake"
        COMMENT "Building the page of ${target}"
        VERBATIM)
    add_custom_command(OUTPUT "${zip}"
        COMMAND ${CMAKE_COMMAND} -E rm -f "${zip}"
        COMMAND ${CMAKE_COMMAND} -E chdir "${out}" ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip .
        DEPENDS "${stamp}"
        COMMENT "Packing the page of ${target}"
        VERBATIM)
    juce_add_binary_data(${target}_page NAMESPACE PageData HEADER_NAME PageData.h SOURCES "${zip}")
    target_link_libraries(${target} PRIVATE ${target}_page)
endfunction()
