# The ThreadSanitizer check of the three bundles, run by CTest from the test build:
# - tsan_build (fixture set-up) configures ${CMAKE_BINARY_DIR}/tsan with ZT_TSAN=ON and no tests
#   and builds only the three bundles, the two-thread host (ztthreadload), the spectrum display
#   load (ztspectrumload) and the Audio Unit validation host (ztauvalidate);
# - tsan_MirelEQ and tsan_MirelBusComp run the host on each bundle for a few seconds, and the
#   _lifecycle and _cycles tests run its other modes; tsan_MirelDynamics runs the validation
#   host's thread mode on the Audio Unit; any ThreadSanitizer report fails them.
# The factory presets come from this build's system data folder, so program changes load real
# presets.
if(NOT ZT_BUILD_TESTS OR ZT_TSAN)
  return()
endif()

set(ZT_TSAN_DIR "${CMAKE_BINARY_DIR}/tsan")
set(ZT_TSAN_SECONDS 3 CACHE STRING "Seconds of two-thread load per bundle under ThreadSanitizer")
set(ZT_TSAN_CYCLES 200 CACHE STRING "Last-close and reopen cycles per bundle under ThreadSanitizer")
include(${CMAKE_CURRENT_LIST_DIR}/ZtSubBuildTest.cmake)
zt_sub_build_test(tsan_build DIR ${ZT_TSAN_DIR} CXX ${CMAKE_CXX_COMPILER} C ${CMAKE_C_COMPILER}
  JOBS_ENV ZT_TSAN_JOBS FIXTURE zt_tsan OPTIONS -DZT_TSAN=ON -DZT_SANITIZE=OFF
  TARGETS MirelEQ_bundle MirelBusComp_bundle MirelDynamics_bundle ztthreadload ztspectrumload ztauvalidate)

# Per bundle: one instance under audio and two control threads (load); instances opened and
# closed on one thread while the main thread drives another (lifecycle); the last instance
# closed and opened again and again, with nothing left behind (cycles, a count rather than seconds);
# on a private X server, the editor idled while a worker loads programs and chunks (editor), and
# while another thread opens instances and sizes their editors (sizing).
foreach(bundle MirelEQ MirelBusComp)
  foreach(mode load lifecycle cycles editor sizing)
    set(amount ${ZT_TSAN_SECONDS})
    set(name tsan_${bundle}_${mode})
    if(mode STREQUAL "load")
      set(name tsan_${bundle})
    elseif(mode STREQUAL "cycles")
      set(amount ${ZT_TSAN_CYCLES})
    endif()
    add_test(NAME ${name}
      COMMAND ${ZT_TSAN_DIR}/tools/ztthreadload ${ZT_TSAN_DIR}/bundles/${bundle}.vst ${amount} ${mode})
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED zt_tsan TIMEOUT 300
      ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66 second_deadlock_stack=1;ZT_SYSTEM_DATA_DIR=${CMAKE_BINARY_DIR}/share"
      FAIL_REGULAR_EXPRESSION "ThreadSanitizer")
  endforeach()
endforeach()

# The Audio Unit rendering, its presets changed and its listeners added and removed, on three
# threads at once.
add_test(NAME tsan_MirelDynamics
  COMMAND ${ZT_TSAN_DIR}/tools/ztauvalidate --threads ${ZT_TSAN_SECONDS} ${ZT_TSAN_DIR}/bundles/MirelDynamics.component)
set_tests_properties(tsan_MirelDynamics PROPERTIES
  FIXTURES_REQUIRED zt_tsan TIMEOUT 300
  ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66 second_deadlock_stack=1;ZT_SYSTEM_DATA_DIR=${CMAKE_BINARY_DIR}/share;HOME=${ZT_TSAN_DIR}/home_dynamics;XDG_CONFIG_HOME=${ZT_TSAN_DIR}/home_dynamics/.config"
  FAIL_REGULAR_EXPRESSION "ThreadSanitizer|FAIL ")

# Spectrum displays destroyed mid-frame while the audio side keeps handing spectra over.
add_test(NAME tsan_spectrum_display COMMAND ${ZT_TSAN_DIR}/tools/ztspectrumload 1)
set_tests_properties(tsan_spectrum_display PROPERTIES
  FIXTURES_REQUIRED zt_tsan TIMEOUT 120
  ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66 second_deadlock_stack=1"
  FAIL_REGULAR_EXPRESSION "ThreadSanitizer")
