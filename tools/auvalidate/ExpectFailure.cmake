# Runs the validator on a broken bundle: it must exit with failure, print the expected FAIL line
# and end with a summary that counts at least one failure.
execute_process(COMMAND ${VALIDATOR} --passthrough ${BUNDLE} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(result EQUAL 0)
  message(FATAL_ERROR "the validator accepted a broken bundle")
endif()
string(FIND "${out}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no line \"${EXPECTED}\" in the validator's output")
endif()
if(NOT out MATCHES "ztauvalidate: [0-9]+ passed, [1-9][0-9]* failed\n?$")
  message(FATAL_ERROR "the summary line is missing or counts no failure")
endif()
