# run.cmake: runs one of the guide's programs (PROGRAM with ARGS) and fails unless it ends
# with status 0 and prints exactly the text in EXPECTED.
execute_process(COMMAND ${PROGRAM} ${ARGS} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with status ${status}\n${output}${errors}")
endif()
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM} printed\n${output}\nbut the guide shows\n${expected}")
endif()
message(STATUS "prints what the guide shows:\n${output}")
