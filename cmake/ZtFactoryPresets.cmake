# zt_factory_presets(<target> TABLE <file> BUNDLE <bundle folder> SOURCES <product sources>...
#                    DEPS <product libraries>...)
# Builds the preset generator (tools/presetgen) for one product and runs it at build time: one
# native preset file per entry of the product's table, into the bundle's Contents/Resources/Presets
# and into the factory preset folder below ${ZT_SYSTEM_DATA_DIR_BUILD}, the build tree's system
# data folder (tests and the demo point ZT_SYSTEM_DATA_DIR there). Nothing is written outside the
# build folder. <target> is the custom target that makes the files.
set(ZT_SYSTEM_DATA_DIR_BUILD "${CMAKE_BINARY_DIR}/share")
function(zt_factory_presets target)
  cmake_parse_arguments(FP "" "TABLE;BUNDLE" "SOURCES;DEPS" ${ARGN})
  set(gen ${target}_gen)
  add_executable(${gen} ${CMAKE_SOURCE_DIR}/tools/presetgen/PresetGen_TOOLS.cpp ${FP_SOURCES})
  target_link_libraries(${gen} PRIVATE ${FP_DEPS})
  set_target_properties(${gen} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp")
  set(home "${CMAKE_CURRENT_BINARY_DIR}/${target}_home")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${FP_BUNDLE}/Contents/Resources/Presets" "${home}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${home}"
    # Preferences and user folders of the run stay in the build tree.
    COMMAND ${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${home}/.config
            XDG_DOCUMENTS_DIR=${home}/Documents XDG_DATA_HOME=${home}/.local/share
            ZT_SYSTEM_DATA_DIR=${ZT_SYSTEM_DATA_DIR_BUILD} ZT_SYSTEM_CONFIG_DIR=${home}/etc
            $<TARGET_FILE:${gen}> --table "${FP_TABLE}" --out "${FP_BUNDLE}/Contents/Resources/Presets"
            --install-factory > "${CMAKE_CURRENT_BINARY_DIR}/${target}.log"
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${gen} "${FP_TABLE}"
    COMMENT "Factory presets from ${FP_TABLE}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()
