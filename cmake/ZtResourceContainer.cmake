# zt_resource_container(<target> BUNDLE <bundle folder> | RESOURCES_DIR <folder> NAME <container name>
#                       SOURCE <file>... [BUNDLE_TARGET <bundle target>])
# Compiles readable resource sources, in order, (tools/zrcgen) into <bundle>/Contents/Resources/<name>.zrc
# (or <folder>/<name>.zrc: the resources folder of a test program, which is its own bundle).
# The bundle target depends on it, so a bundle is never built without its resources.
function(zt_resource_container target)
  cmake_parse_arguments(RC "" "BUNDLE;RESOURCES_DIR;NAME;BUNDLE_TARGET" "SOURCE" ${ARGN})
  if(NOT TARGET ztzrcgen)
    add_executable(ztzrcgen ${CMAKE_SOURCE_DIR}/tools/zrcgen/ZrcGen_TOOLS.cpp
      ${CMAKE_SOURCE_DIR}/tools/zrcgen/KnobStrip_TOOLS.cpp)
    # The framework's control classes are written by their own code.
    target_link_libraries(ztzrcgen PRIVATE zt_efk)
    set_target_properties(ztzrcgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
  endif()
  if(RC_RESOURCES_DIR)
    set(out "${RC_RESOURCES_DIR}/${RC_NAME}.zrc")
  else()
    set(out "${RC_BUNDLE}/Contents/Resources/${RC_NAME}.zrc")
  endif()
  set(args)
  foreach(src ${RC_SOURCE})
    list(APPEND args --source "${src}")
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND $<TARGET_FILE:ztzrcgen> ${args} --out "${out}"
    DEPENDS ztzrcgen ${RC_SOURCE}
    COMMENT "Resource container ${RC_NAME}.zrc"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${out})
  if(RC_BUNDLE_TARGET)
    add_dependencies(${RC_BUNDLE_TARGET} ${target})
  endif()
endfunction()
