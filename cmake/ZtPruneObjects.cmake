# Included by the cmake -P scripts of the sub-builds that tests make (ThreadSanitizer, fuzz).
# With ZT_PRUNE_OBJECTS=1 in the environment (a throw-away clone, as in CI) a sub-build's objects
# and archives are removed once its programs are linked: nothing reads them afterwards, and the
# disk of a small machine is better kept for the tests.
function(zt_prune_objects dir)
  if(NOT "$ENV{ZT_PRUNE_OBJECTS}" STREQUAL "1")
    return()
  endif()
  file(GLOB_RECURSE leftovers "${dir}/*.o" "${dir}/*.a")
  if(leftovers)
    file(REMOVE ${leftovers})
  endif()
endfunction()
