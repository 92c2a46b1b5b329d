# cmake -P script of a fuzz_<program> test: PROGRAM replays CORPUS, then fuzzes from it for RUNS
# more inputs, writing new inputs only into SCRATCH. A crash, leak, timeout or broken invariant
# fails. The seed is fixed, so the inputs tried are the same on every machine and a failure is
# repeatable, never the luck of one run.
foreach(v PROGRAM CORPUS SCRATCH RUNS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ZtFuzzRun: ${v} not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
# libFuzzer counts the corpus among its runs (and one empty input before it).
file(GLOB inputs ${CORPUS}/*)
list(LENGTH inputs count)
math(EXPR total "${count} + 1 + ${RUNS}")
execute_process(COMMAND ${PROGRAM} -seed=1 -runs=${total} -max_total_time=600 -timeout=30 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix=${SCRATCH}/ ${SCRATCH} ${CORPUS}
  RESULT_VARIABLE fuzzed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT fuzzed EQUAL 0)
  message(FATAL_ERROR "ZtFuzzRun: fuzzing failed (the failing input is kept in ${SCRATCH}):\n${out}")
endif()
string(REGEX MATCH "stat::number_of_executed_units: [0-9]+" runs "${out}")
message(STATUS "${PROGRAM}: ${runs}")
file(REMOVE_RECURSE ${SCRATCH})
