# Every shipped scene file passes --check.
file(GLOB scenes ${DIR}/*.json)
list(FILTER scenes EXCLUDE REGEX "/build\\.json$")
foreach(scene ${scenes})
  execute_process(COMMAND ${PROGRAM} --data ${DATA} --check ${scene} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${scene}: ${out}")
  endif()
endforeach()
