# Builds the runtime data tree from the sources in this folder with the data tools:
#
#   cmake -DSOURCE=content -DTOOLS=build/tools -DTREE=build -P content/build_tree.cmake
#
# The build runs it into the build folder; the tests run it into folders of their own to check
# that two builds give the same bytes. Every step is deterministic.
foreach(var SOURCE TOOLS TREE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_tree.cmake needs -D${var}=...")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${TREE} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(GET ARGN 0 tool)
    message(FATAL_ERROR "data tree: ${tool} failed (${status})")
  endif()
endfunction()

file(MAKE_DIRECTORY ${TREE}/data/labs)
# Text files: value scripts, object scripts, the shader script, the string table.
run(${TOOLS}/datatext ${SOURCE} ${TREE})
