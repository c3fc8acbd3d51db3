# Run by CTest: PROGRAM answers --help with its usage and exit code 0, and
# an unknown flag with the usage on stderr and exit code 2, both without
# starting its work.
#   cmake -DPROGRAM=path -P CheckUsage.cmake
execute_process(COMMAND "${PROGRAM}" --help
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0 OR NOT out MATCHES "^usage: ")
  message(FATAL_ERROR "--help gave ${result}:\n${out}${err}")
endif()
execute_process(COMMAND "${PROGRAM}" --no-such-flag
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 2 OR NOT err MATCHES "no-such-flag" OR NOT err MATCHES "usage: " OR NOT out STREQUAL "")
  message(FATAL_ERROR "an unknown flag gave ${result}:\n${out}${err}")
endif()
message(STATUS "${PROGRAM}: usage on --help, refused an unknown flag")
