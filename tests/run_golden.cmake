# Runs PROGRAM with INPUT on standard input, detached from any terminal (setsid: no controlling
# terminal, so the key wait ends at once), and compares standard output byte for byte with
# EXPECTED. The program must end by itself with status 0.
execute_process(
  COMMAND setsid -w ${PROGRAM}
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${ACTUAL}
  RESULT_VARIABLE status
  TIMEOUT 20)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} < ${INPUT} ended with status '${status}'")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${EXPECTED}
                RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff ${EXPECTED} ${ACTUAL} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${PROGRAM} < ${INPUT}: output differs from ${EXPECTED}\n${difference}")
endif()
