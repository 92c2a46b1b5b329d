# cmake -P script of a test that makes a sub-build of its own (ThreadSanitizer, fuzz): configures
# BINARY_DIR from SOURCE_DIR as an unoptimised build without tests or benchmarks (unless OPTIONS
# say otherwise), with the compilers CXX and C and the cache OPTIONS (comma-separated), and builds
# TARGETS (comma-separated) and nothing else. NAME names it in messages; the environment variable
# named by JOBS_ENV may set the number of jobs (else the cores this process may run on,
# cmake/ZtJobCount.cmake). LAUNCHER carries the test build's compiler launcher settings.
foreach(v NAME SOURCE_DIR BINARY_DIR GENERATOR CXX C OPTIONS TARGETS JOBS_ENV)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ZtSubBuild: ${v} not set")
  endif()
endforeach()
if(NOT CXX OR NOT C OR CXX MATCHES "NOTFOUND" OR C MATCHES "NOTFOUND")
  message(FATAL_ERROR "${NAME}: compiler not found (scripts/setup installs it)")
endif()
string(REPLACE "," ";" options "${OPTIONS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Debug -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF ${options}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C} ${LAUNCHER}
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "${NAME}: configuring ${BINARY_DIR} failed")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ZtJobCount.cmake)
zt_job_count(cores)
if(DEFINED ENV{${JOBS_ENV}})
  set(cores $ENV{${JOBS_ENV}})
endif()
string(REPLACE "," ";" targets "${TARGETS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j ${cores} --target ${targets}
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "${NAME}: building in ${BINARY_DIR} failed")
endif()
# With ZT_PRUNE_OBJECTS=1 in the environment (a throw-away clone, as in CI) the objects and
# archives go once the programs are linked: nothing reads them afterwards, and the disk of a
# small machine is better kept for the tests.
if("$ENV{ZT_PRUNE_OBJECTS}" STREQUAL "1")
  file(GLOB_RECURSE leftovers "${BINARY_DIR}/*.o" "${BINARY_DIR}/*.a")
  if(leftovers)
    file(REMOVE ${leftovers})
  endif()
endif()
