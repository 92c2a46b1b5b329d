# The libFuzzer programs, built and run briefly by CTest from the test build so that they cannot
# rot unnoticed (long fuzzing stays out of CI):
# - fuzz_build (fixture set-up) configures ${CMAKE_BINARY_DIR}/fuzz with clang, ZT_BUILD_FUZZ=ON,
#   the sanitizers, no optimisation and no tests, and builds only the fuzz programs and what
#   they link;
# - fuzz_<program> replays the program's kept corpus, then fuzzes from it for ZT_FUZZ_RUNS more
#   inputs (a few seconds) from a fixed seed into a scratch folder (the kept corpus is never
#   written).
# clang and libFuzzer come from scripts/setup (clang, libclang-rt-14-dev).
if(NOT ZT_BUILD_TESTS OR ZT_TSAN OR ZT_BUILD_FUZZ)
  return()
endif()

set(ZT_FUZZ_DIR "${CMAKE_BINARY_DIR}/fuzz")
set(ZT_FUZZ_RUNS 3000 CACHE STRING "Inputs each fuzz program tries past its corpus in the tests")
find_program(ZT_FUZZ_CXX NAMES clang++ clang++-14)
find_program(ZT_FUZZ_CC NAMES clang clang-14)

# program -> its corpus, relative to the source tree
set(zt_fuzz_programs
  "libs/ztlibs/gp/fuzz/fuzz_gp_container=libs/ztlibs/gp/tests/corpus"
  "libs/mxlibs/ZTSound/fuzz/zt_sound_fuzz=libs/mxlibs/ZTSound/tests/corpus"
  "libs/presetexchange/fuzz/zt_presetexchange_fuzz=libs/presetexchange/tests/corpus"
  "libs/ztlibs/uia/fuzz/zt_uia_fuzz=libs/ztlibs/uia/tests/corpus"
  "libs/ztlibs/tgk/fuzz/zt_tgk_fuzz=libs/ztlibs/tgk/tests/corpus"
  "libs/ztlibs/tgk/fuzz/zt_tgk_form_fuzz=libs/ztlibs/tgk/tests/corpus_forms"
  "libs/ztlibs/tgk/fuzz/zt_tgk_pane_fuzz=libs/ztlibs/tgk/tests/corpus_pane"
  "libs/ztlibs/tgk/fuzz/zt_tgk_list_fuzz=libs/ztlibs/tgk/tests/corpus_list"
  "libs/ztlibs/tgk/fuzz/zt_tgk_menu_fuzz=libs/ztlibs/tgk/tests/corpus_menu"
  "libs/ztlibs/tgk/fuzz/zt_tgk_textedit_fuzz=libs/ztlibs/tgk/tests/corpus_textedit"
  "libs/dsp/fuzz/zt_eq_automation_fuzz=libs/dsp/tests/corpus_eq_automation"
  "libs/dsp/fuzz/zt_buscomp_automation_fuzz=libs/dsp/tests/corpus_buscomp_automation"
  "libs/dsp/fuzz/zt_dynamics_automation_fuzz=libs/dsp/tests/corpus_dynamics_automation")
set(zt_fuzz_targets "")
foreach(entry IN LISTS zt_fuzz_programs)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 program)
  get_filename_component(name "${program}" NAME)
  list(APPEND zt_fuzz_targets "${name}")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ZtSubBuildTest.cmake)
zt_sub_build_test(fuzz_build DIR ${ZT_FUZZ_DIR} CXX ${ZT_FUZZ_CXX} C ${ZT_FUZZ_CC}
  JOBS_ENV ZT_FUZZ_JOBS FIXTURE zt_fuzz OPTIONS -DZT_BUILD_FUZZ=ON -DZT_SANITIZE=ON
  TARGETS ${zt_fuzz_targets})

foreach(entry IN LISTS zt_fuzz_programs)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 program)
  list(GET pair 1 corpus)
  get_filename_component(name "${program}" NAME)
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${ZT_FUZZ_DIR}/${program} -DCORPUS=${CMAKE_SOURCE_DIR}/${corpus}
      -DSCRATCH=${ZT_FUZZ_DIR}/scratch/${name} -DRUNS=${ZT_FUZZ_RUNS}
      -P ${CMAKE_SOURCE_DIR}/cmake/ZtFuzzRun.cmake)
  set_tests_properties(fuzz_${name} PROPERTIES FIXTURES_REQUIRED zt_fuzz TIMEOUT 600
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endforeach()

# The equaliser's automation on the narrower cascade paths too.
foreach(path IN ITEMS baseline avx2)
  add_test(NAME fuzz_zt_eq_automation_fuzz_${path}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${ZT_FUZZ_DIR}/libs/dsp/fuzz/zt_eq_automation_fuzz
      -DCORPUS=${CMAKE_SOURCE_DIR}/libs/dsp/tests/corpus_eq_automation
      -DSCRATCH=${ZT_FUZZ_DIR}/scratch/zt_eq_automation_fuzz_${path} -DRUNS=${ZT_FUZZ_RUNS}
      -P ${CMAKE_SOURCE_DIR}/cmake/ZtFuzzRun.cmake)
  set_tests_properties(fuzz_zt_eq_automation_fuzz_${path} PROPERTIES FIXTURES_REQUIRED zt_fuzz TIMEOUT 600
    ENVIRONMENT "ZT_CASCADE_PATH=${path};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endforeach()
