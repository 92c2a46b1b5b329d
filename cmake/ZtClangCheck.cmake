# The clang build, run by CTest from the test build so that code only g++ takes cannot land
# unnoticed: clang_build configures ${CMAKE_BINARY_DIR}/clang with clang, no sanitizers, no
# optimisation, no debug information and warnings as errors, and builds the libraries and the
# three bundles (no tests, benchmarks or tools beyond what the bundles need). It is the cheapest
# build that sees every line the bundles ship. clang comes from scripts/setup.
if(NOT ZT_BUILD_TESTS OR ZT_TSAN OR ZT_BUILD_FUZZ)
  return()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  return()  # the test build is clang's already
endif()

find_program(ZT_CLANG_CXX NAMES clang++ clang++-14)
find_program(ZT_CLANG_CC NAMES clang clang-14)

include(${CMAKE_CURRENT_LIST_DIR}/ZtSubBuildTest.cmake)
zt_sub_build_test(clang_build DIR ${CMAKE_BINARY_DIR}/clang CXX ${ZT_CLANG_CXX} C ${ZT_CLANG_CC}
  JOBS_ENV ZT_CLANG_JOBS FIXTURE zt_clang
  OPTIONS -DZT_SANITIZE=OFF -DCMAKE_CXX_FLAGS=-Werror -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS_DEBUG=-O0
    -DCMAKE_C_FLAGS_DEBUG=-O0
  TARGETS zt_platform zt_gp zt_commons zt_filesystem zt_fastlz zt_audiobase zt_dsp zt_sound zt_presetexchange
    zt_uia zt_tgk zt_audiobase_ui zt_uret zt_robot zt_efk
    MirelEQ_bundle MirelBusComp_bundle MirelDynamics_bundle)
