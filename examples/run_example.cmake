# Runs one example through the simhost program and compares its output with the transcript.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --strict --load ${PLUGIN} ${SCRIPT}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "simhost exited with ${status}\n${errors}\n${output}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the transcript differs from ${EXPECTED}:\n${output}")
endif()
