# cmake -P script of a fuzz_<program> test: PROGRAM replays CORPUS once, then fuzzes from it
# for SECONDS more, writing new inputs only into SCRATCH. A crash, leak or timeout fails.
foreach(v PROGRAM CORPUS SCRATCH SECONDS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ZtFuzzRun: ${v} not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
# libFuzzer counts its time limit from the start, corpus included: measure the replay first, so
# that the fuzzing itself gets its seconds however slow the machine is.
string(TIMESTAMP start "%s" UTC)
execute_process(COMMAND ${PROGRAM} -runs=0 -timeout=30 ${CORPUS}
  RESULT_VARIABLE replayed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT replayed EQUAL 0)
  message(FATAL_ERROR "ZtFuzzRun: replaying ${CORPUS} failed:\n${out}")
endif()
string(TIMESTAMP end "%s" UTC)
math(EXPR total "${end} - ${start} + 1 + ${SECONDS}")
execute_process(COMMAND ${PROGRAM} -max_total_time=${total} -timeout=30 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix=${SCRATCH}/ ${SCRATCH} ${CORPUS}
  RESULT_VARIABLE fuzzed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT fuzzed EQUAL 0)
  message(FATAL_ERROR "ZtFuzzRun: fuzzing failed (the crashing input is kept in ${SCRATCH}):\n${out}")
endif()
string(REGEX MATCH "stat::number_of_executed_units: [0-9]+" runs "${out}")
message(STATUS "${PROGRAM}: ${runs}")
file(REMOVE_RECURSE ${SCRATCH})
