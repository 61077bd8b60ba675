# Runs the simhost program once and checks its exit status and output.
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DSTATUS=<expected exit status> [-DSTDOUT=<exact output>]
#         [-DSTDERR_MATCH=<regular expression>] -P run_program.cmake -- <program arguments>...
set(args)
set(take OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(take)
    list(APPEND args "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(take ON)
  endif()
endforeach()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED STDOUT AND NOT out STREQUAL STDOUT)
  message(FATAL_ERROR "standard output:\n[${out}]\nexpected:\n[${STDOUT}]")
endif()
if(DEFINED STDERR_MATCH AND NOT err MATCHES "${STDERR_MATCH}")
  message(FATAL_ERROR "standard error:\n${err}\ndoes not match ${STDERR_MATCH}")
endif()
