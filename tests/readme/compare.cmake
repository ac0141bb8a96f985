# Runs EXE and fails unless its output equals the file EXPECTED exactly.
execute_process(COMMAND ${EXE} RESULT_VARIABLE rc OUTPUT_VARIABLE actual)
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 0 OR NOT actual STREQUAL expected)
    message(FATAL_ERROR "printed:\n[${actual}]\nREADME says:\n[${expected}]")
endif()
