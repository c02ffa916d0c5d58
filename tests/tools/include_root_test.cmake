# Compiles the fixture files with the include directories the core layer is
# built with: the file that names an ipc header must fail on that header, the
# one that names core and runtime headers must compile.
#
#   cmake -DCXX=<compiler> -DINCLUDES=<dir;dir...> -DFIXTURE=<dir> -P include_root_test.cmake
set(flags -std=c++23 -fsyntax-only)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
execute_process(COMMAND ${CXX} ${flags} ${FIXTURE}/core_reaches_down.cpp
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "core could not include its own or the runtime layer's headers:\n${err}")
endif()
execute_process(COMMAND ${CXX} ${flags} ${FIXTURE}/core_reaches_up.cpp
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "core compiled a file that includes an ipc header")
endif()
string(FIND "${err}" "ipc/channels/channel_names.hpp: No such file or directory" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the failure was not the missing ipc header:\n${err}")
endif()
