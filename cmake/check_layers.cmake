# The layer rule: runtime <- core <- ipc <- plugins. A file of a layer may
# include its own layer's headers and those of the layers under it, never a
# higher layer's, whether it names the header from the source root
# ("core/error.hpp") or by a relative path ("../core/error.hpp").
#
#   cmake -DROOT=<source root> -P check_layers.cmake
#
# Prints each wrong include as "<file>: the <layer> layer includes <header>"
# and fails when there is one.
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT is not set")
endif()

set(layers runtime core ipc plugins)
set(wrong "")

foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB_RECURSE files "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.hpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
      # The folder under the root the header lies in: relative paths are
      # resolved from the including file, others taken from the root.
      if(header MATCHES "^\\.")
        get_filename_component(directory "${file}" DIRECTORY)
        get_filename_component(resolved "${directory}/${header}" ABSOLUTE)
        file(RELATIVE_PATH header "${ROOT}" "${resolved}")
      endif()
      string(REGEX MATCH "^[^/]+" top "${header}")
      list(FIND layers "${top}" included_rank)
      if(included_rank GREATER rank)
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        list(APPEND wrong "${shown}: the ${layer} layer includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "A layer includes a higher layer's header (runtime <- core <- ipc <- plugins):\n${text}")
endif()
