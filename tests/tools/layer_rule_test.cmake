# Runs the layer rule on the fixture tree: it must fail, naming exactly the
# two wrong includes and none of the right ones.
#
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURE=<tree> -P layer_rule_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
string(REGEX REPLACE "[ \n]+" " " text "${text}")  # CMake folds long lines
if(status EQUAL 0)
  message(FATAL_ERROR "the layer rule accepted a tree that breaks it:\n${text}")
endif()
foreach(expected
    "runtime/window/reaches_up.hpp: the runtime layer includes core/error.hpp"
    "ipc/reaches_up_relatively.cpp: the ipc layer includes plugins/opener/opener_plugin.hpp")
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${expected}\" in:\n${text}")
  endif()
endforeach()
foreach(right "reaches_down" "the ipc layer includes core/error.hpp")
  string(FIND "${text}" "${right}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "a right include was named (\"${right}\"):\n${text}")
  endif()
endforeach()
