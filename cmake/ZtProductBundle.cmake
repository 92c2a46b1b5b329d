# zt_product_bundle(<target> <name> EXPORTS <map> IDENTIFIER <id> VERSION <v> [SHORT_VERSION <v>]
#                   SOURCES ... DEPS ...): a product's VST 2 bundle (see zt_bundle) whose shared object exports only what the version script <map> lists; the
# bundle is linked again when the map changes.
function(zt_product_bundle target name)
  cmake_parse_arguments(ZPB "" "EXPORTS;IDENTIFIER;VERSION;SHORT_VERSION" "SOURCES;DEPS" ${ARGN})
  zt_bundle(${target} ${name} vst IDENTIFIER ${ZPB_IDENTIFIER} VERSION ${ZPB_VERSION} SHORT_VERSION ${ZPB_SHORT_VERSION}
    SOURCES ${ZPB_SOURCES} DEPS ${ZPB_DEPS})
  target_link_options(${target} PRIVATE "-Wl,--version-script=${ZPB_EXPORTS}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${ZPB_EXPORTS}")
endfunction()
