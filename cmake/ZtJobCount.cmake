# zt_job_count(<var>): the number of cores this process may run on (its CPU affinity, as
# `nproc` reports it), which under taskset or a container's CPU set is fewer than the machine's
# logical cores; the machine's logical cores when nproc is missing. Run as a script
# (cmake -P ZtJobCount.cmake) it prints that number.
include_guard(GLOBAL)
function(zt_job_count out)
  execute_process(COMMAND nproc OUTPUT_VARIABLE n OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE r ERROR_QUIET)
  if(NOT r EQUAL 0 OR NOT n MATCHES "^[0-9]+$" OR n EQUAL 0)
    cmake_host_system_information(RESULT n QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zt_job_count(n)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${n}")
endif()
