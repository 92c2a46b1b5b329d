# zt_library(<target> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [TEST_DEPS <targets>...]
#            [PROGRAMS <subfolders>...])
# Builds every .cpp below the calling folder (except tests/ and the PROGRAMS subfolders, which
# hold programs of their own) into a static library. Every folder
# that holds a header becomes a public include folder: file names carry the library suffix
# (Stream_GP.h, Item_SOUND.h), so they are unique across the tree.
# When tests/ exists, its .cpp files (but those in tests/standins/) make one GoogleTest binary
# <target>_tests, registered with CTest.
function(zt_library target)
  cmake_parse_arguments(ZL "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;PROGRAMS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.hpp")
  foreach(sub IN ITEMS tests ${ZL_PROGRAMS})
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${sub}/")
    list(FILTER hdrs EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  set(incdirs "${dir}")
  foreach(h IN LISTS hdrs)
    get_filename_component(hd "${h}" DIRECTORY)
    list(APPEND incdirs "${hd}")
  endforeach()
  list(REMOVE_DUPLICATES incdirs)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${incdirs})
    target_link_libraries(${target} PUBLIC ${ZL_DEPS} PRIVATE ${ZL_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${incdirs})
    target_link_libraries(${target} INTERFACE ${ZL_DEPS})
  endif()
  zt_tests(${target} ${target} ${ZL_TEST_DEPS})
endfunction()

# zt_tests(<name> <libs>...): tests/*.cpp of the calling folder as one GoogleTest binary.
function(zt_tests name)
  if(NOT ZT_BUILD_TESTS OR NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    return()
  endif()
  file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  # tests/standins/: stand-in libraries and programs that the tests load or run, built on their own.
  list(FILTER tsrcs EXCLUDE REGEX "/tests/standins/")
  if(NOT tsrcs)
    return()
  endif()
  add_executable(${name}_tests ${tsrcs})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  # libs/testsupport: header-only helpers shared by several libraries' tests (no library of its own).
  target_include_directories(${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests"
    "${CMAKE_SOURCE_DIR}/libs/testsupport")
  target_compile_definitions(${name}_tests PRIVATE
    ZT_VECTORS_DIR="${ZT_VECTORS_DIR}" ZT_BUNDLE_DIR="${ZT_BUNDLE_DIR}"
    ZT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    ZT_PLATFORM_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/platform/tests/data")
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# zt_bundle(<target> <name> <kind: vst|component> [IDENTIFIER <id> VERSION <a.b.c.d>
#           [SHORT_VERSION <a.b.c>]] [RESOURCES <dir>] [SOURCES ...] [DEPS ...]): a plug-in bundle
# laid out as <name>.<kind>/Contents/x86_64-linux/<name>.so with Contents/Resources beside it.
# With IDENTIFIER and VERSION the build writes the bundle's information list Contents/Info.plist
# (identifier and versions); a bundle that needs other keys writes its own. Every bundle carries
# the platform's helper programs in Contents/Helpers (ZT_BUNDLE_HELPERS, targets).
function(zt_bundle target name kind)
  cmake_parse_arguments(ZB "" "RESOURCES;IDENTIFIER;VERSION;SHORT_VERSION" "SOURCES;DEPS" ${ARGN})
  if(ZB_IDENTIFIER AND NOT ZB_VERSION)
    message(FATAL_ERROR "zt_bundle(${target}): IDENTIFIER needs a VERSION")
  endif()
  if(NOT ZB_SHORT_VERSION)
    set(ZB_SHORT_VERSION "${ZB_VERSION}")
  endif()
  set(ZB_NAME "${name}")
  add_library(${target} MODULE ${ZB_SOURCES})
  target_link_libraries(${target} PRIVATE ${ZB_DEPS})
  set(contents "${ZT_BUNDLE_DIR}/${name}.${kind}/Contents")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${contents}/x86_64-linux"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE ${ZT_MODULE_NO_UNDEFINED})
  foreach(helper IN LISTS ZT_BUNDLE_HELPERS)
    add_dependencies(${target} ${helper})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${contents}/Helpers"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${helper}>" "${contents}/Helpers/")
  endforeach()
  if(ZB_RESOURCES AND EXISTS "${ZB_RESOURCES}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${ZB_RESOURCES}" "${contents}/Resources")
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${contents}/Resources")
  endif()
  if(ZB_IDENTIFIER)
    set(info "${CMAKE_CURRENT_BINARY_DIR}/${name}.Info.plist")
    configure_file("${CMAKE_SOURCE_DIR}/cmake/Info.plist.in" "${info}" @ONLY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${info}" "${contents}/Info.plist")
  endif()
endfunction()

# zt_fuzz(<target> <library> <source>): a libFuzzer program (clang only) over <library>, which
# is then built with coverage feedback for it. Only under ZT_BUILD_FUZZ, never into the tests.
function(zt_fuzz target library source)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZT_BUILD_FUZZ needs clang (libFuzzer)")
  endif()
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${library})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
endfunction()
