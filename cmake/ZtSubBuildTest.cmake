# zt_sub_build_test(<test> DIR <dir> CXX <c++ compiler> C <c compiler> JOBS_ENV <variable>
#                   FIXTURE <fixture> OPTIONS <-D...>... TARGETS <target>...)
# A CTest test, set-up of FIXTURE, that makes the sub-build in DIR with cmake/ZtSubBuild.cmake,
# through the test build's compiler launcher when it has one.
include_guard(GLOBAL)

# The sub-builds run as many jobs as the cores the tests may use, not as the machine has.
find_program(ZT_TASKSET taskset)
if(ZT_TASKSET)
  add_test(NAME sub_build_job_count
    COMMAND ${ZT_TASKSET} -c 0 ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/ZtJobCount.cmake)
  set_tests_properties(sub_build_job_count PROPERTIES PASS_REGULAR_EXPRESSION "^1\n$" TIMEOUT 60)
endif()
function(zt_sub_build_test test)
  cmake_parse_arguments(ARG "" "DIR;CXX;C;JOBS_ENV;FIXTURE" "OPTIONS;TARGETS" ${ARGN})
  set(launcher "")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher "-DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}"
                 "-DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}")
  endif()
  string(REPLACE ";" "," options "${ARG_OPTIONS}")
  string(REPLACE ";" "," targets "${ARG_TARGETS}")
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DNAME=${test}
      -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${ARG_DIR} -DGENERATOR=${CMAKE_GENERATOR}
      "-DCXX=${ARG_CXX}" "-DC=${ARG_C}" "-DLAUNCHER=${launcher}" "-DOPTIONS=${options}"
      "-DTARGETS=${targets}" -DJOBS_ENV=${ARG_JOBS_ENV}
      -P ${CMAKE_SOURCE_DIR}/cmake/ZtSubBuild.cmake)
  # A cold build takes minutes on two cores; it must not meet the default limit.
  set_tests_properties(${test} PROPERTIES FIXTURES_SETUP ${ARG_FIXTURE} TIMEOUT 3600)
endfunction()
