# Runs one driver script and compares its standard output with the .out file beside it.
# The first line of the script may name options: "# args: --scene Record_Mode" (a script that
# checks the advertising service's lines asks for its test network: --ads test).
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
file(STRINGS ${SCRIPT} first LIMIT_COUNT 1)
set(extra "")
if(first MATCHES "^# args: (.*)$")
  separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
execute_process(COMMAND ${PROGRAM} --headless --data ${DATA} ${extra} --script ${SCRIPT}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(expected_rc 0)
if(EXISTS ${dir}/${name}.rc)
  file(READ ${dir}/${name}.rc expected_rc)
  string(STRIP "${expected_rc}" expected_rc)
endif()
# LK_REGEN=1 in the environment writes what the run printed as the new expected output (read
# the difference before committing it).
if(DEFINED ENV{LK_REGEN})
  file(WRITE ${dir}/${name}.out "${out}")
endif()
file(READ ${dir}/${name}.out expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output differs from ${name}.out\n--- expected\n${expected}--- got\n${out}--- stderr\n${err}")
endif()
if(NOT rc STREQUAL expected_rc)
  message(FATAL_ERROR "exit status ${rc}, expected ${expected_rc}\n${err}")
endif()
