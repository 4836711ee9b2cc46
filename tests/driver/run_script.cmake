# Runs one driver script and compares its standard output with the .out file beside it.
# The first line of the script may name options: "# args: --scene Record_Mode" (a script that
# checks the advertising service's lines asks for its test network: --ads test); a line
# "# tags: ..." names the lines compared (below).
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
file(STRINGS ${SCRIPT} first LIMIT_COUNT 1)
set(extra "")
if(first MATCHES "^# args: (.*)$")
  separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
execute_process(COMMAND ${PROGRAM} --headless --data ${DATA} ${extra} --script ${SCRIPT}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
# A line "# tags: value log" keeps only the lines of those tags (their first word) in what is
# compared and written: the script's own subject, not lines it only passes by (a start-up's
# scene line, say), so a change elsewhere does not rewrite it.
file(STRINGS ${SCRIPT} tag_line REGEX "^# tags: " LIMIT_COUNT 1)
if(tag_line)
  string(REGEX REPLACE "^# tags: *" "" tags "${tag_line}")
  string(STRIP "${tags}" tags)
  string(REGEX REPLACE " +" "|" tags "${tags}")
  string(REPLACE ";" "<semicolon>" safe "${out}")
  string(REPLACE "\n" ";" lines "${safe}")
  set(kept "")
  foreach(l IN LISTS lines)
    if(l MATCHES "^(${tags})( |$)")
      string(APPEND kept "${l}\n")
    endif()
  endforeach()
  string(REPLACE "<semicolon>" ";" out "${kept}")
endif()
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
