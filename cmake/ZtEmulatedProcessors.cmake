# The equaliser on processors this machine is not, run by CTest from the test build: most users'
# processors have AVX2 and no AVX-512, older ones no AVX at all, and the cascade picks its path
# from the processor it runs on. qemu's user-mode emulation runs one program as on such a
# processor; the sanitizers' runtimes do not run under it, hence a build of its own:
# - emulated_build (fixture set-up) configures ${CMAKE_BINARY_DIR}/emulated as a Release build
#   without sanitizers and builds the DSP tests, the Mirel EQ bundle, the VST 2 host and the WAV
#   tool;
# - emulated_<path>_cascade runs the cascade's and the equaliser's reference tests on an emulated
#   processor whose widest path is <path>, which the cascade must take;
# - emulated_MirelEQ processes every factory preset through the bundle on this machine and on
#   both emulated processors and expects the same bytes from each.
# qemu comes from scripts/setup.
if(NOT ZT_BUILD_TESTS OR ZT_TSAN OR ZT_BUILD_FUZZ OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  return()
endif()
find_program(ZT_QEMU_X86_64 qemu-x86_64)

set(ZT_EMULATED_DIR "${CMAKE_BINARY_DIR}/emulated")
include(${CMAKE_CURRENT_LIST_DIR}/ZtSubBuildTest.cmake)
zt_sub_build_test(emulated_build DIR ${ZT_EMULATED_DIR} CXX ${CMAKE_CXX_COMPILER} C ${CMAKE_C_COMPILER}
  JOBS_ENV ZT_EMULATED_JOBS FIXTURE zt_emulated
  OPTIONS -DCMAKE_BUILD_TYPE=Release -DZT_SANITIZE=OFF -DZT_BUILD_TESTS=ON
  TARGETS zt_dsp_tests MirelEQ_bundle ztvsthost eqwavtool)

# qemu's models: Haswell has AVX2 and FMA but no AVX-512, Nehalem SSE4.2 and no AVX.
set(ZT_EMULATED_MODELS "Haswell=avx2" "Nehalem=baseline")
set(models "")
foreach(pair IN LISTS ZT_EMULATED_MODELS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 model)
  list(GET pair 1 path)
  list(APPEND models ${model})
  add_test(NAME emulated_${path}_cascade
    COMMAND ${ZT_QEMU_X86_64} -cpu ${model} ${ZT_EMULATED_DIR}/libs/dsp/zt_dsp_tests
      --gtest_filter=BiquadCascade.*:G_EQReference.*:G_EQ.FlatSettingsPassAudioUnchangedInEveryMode)
  set_tests_properties(emulated_${path}_cascade PROPERTIES
    FIXTURES_REQUIRED zt_emulated TIMEOUT 600 ENVIRONMENT "ZT_TEST_WIDEST_PATH=${path}")
endforeach()

string(REPLACE ";" "," models "${models}")
add_test(NAME emulated_MirelEQ
  COMMAND ${CMAKE_COMMAND} -DQEMU=${ZT_QEMU_X86_64} -DMODELS=${models}
    -DHOST=${ZT_EMULATED_DIR}/tools/ztvsthost -DBUNDLE=${ZT_EMULATED_DIR}/bundles/MirelEQ.vst
    -DWAVTOOL=${ZT_EMULATED_DIR}/tools/eqwavtool -DDATA=${CMAKE_BINARY_DIR}/share
    -DWORK=${ZT_EMULATED_DIR}/bundle_check
    -P ${CMAKE_CURRENT_LIST_DIR}/ZtEmulatedBundleCheck.cmake)
set_tests_properties(emulated_MirelEQ PROPERTIES FIXTURES_REQUIRED zt_emulated TIMEOUT 900)
