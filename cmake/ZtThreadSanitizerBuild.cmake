# cmake -P script of the tsan_build test: configures BINARY_DIR from SOURCE_DIR with
# ThreadSanitizer and builds what the two-thread load needs, nothing else.
foreach(v SOURCE_DIR BINARY_DIR GENERATOR CXX C)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ZtThreadSanitizerBuild: ${v} not set")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Debug -DZT_TSAN=ON -DZT_SANITIZE=OFF -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C} ${LAUNCHER}
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "ZtThreadSanitizerBuild: configuring ${BINARY_DIR} failed")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(DEFINED ENV{ZT_TSAN_JOBS})
  set(cores $ENV{ZT_TSAN_JOBS})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j ${cores}
    --target MirelEQ_bundle MirelBusComp_bundle ztthreadload ztspectrumload
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "ZtThreadSanitizerBuild: building in ${BINARY_DIR} failed")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ZtPruneObjects.cmake)
zt_prune_objects(${BINARY_DIR})
