# cmake -P script of the fuzz_build test: configures BINARY_DIR from SOURCE_DIR with clang and
# ZT_BUILD_FUZZ=ON and builds the fuzz programs (TARGETS, comma-separated) and nothing else.
foreach(v SOURCE_DIR BINARY_DIR GENERATOR TARGETS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ZtFuzzBuild: ${v} not set")
  endif()
endforeach()
if(NOT CXX OR NOT C OR CXX MATCHES "NOTFOUND" OR C MATCHES "NOTFOUND")
  message(FATAL_ERROR "ZtFuzzBuild: clang not found (scripts/setup installs clang and libclang-rt-14-dev)")
endif()
# Unoptimised with line tables only (the sanitizer settings): quickest to build.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Debug -DZT_BUILD_FUZZ=ON -DZT_SANITIZE=ON -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C} ${LAUNCHER}
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "ZtFuzzBuild: configuring ${BINARY_DIR} failed")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(DEFINED ENV{ZT_FUZZ_JOBS})
  set(cores $ENV{ZT_FUZZ_JOBS})
endif()
string(REPLACE "," ";" targets "${TARGETS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j ${cores} --target ${targets}
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "ZtFuzzBuild: building in ${BINARY_DIR} failed")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ZtPruneObjects.cmake)
zt_prune_objects(${BINARY_DIR})
