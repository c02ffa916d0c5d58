# veloro_add_context(<target> DECLARATION <dir> FUNCTION <qualified name> [DEPENDS <files or targets>...])
#
# Generates an application's compiled-in context from its declaration
# directory (veloro.conf.json, the frontend directory, the bundle icons and the
# optional acl.json) and makes the static library <target> holding it. The
# generated header is included as "<target>/context.hpp" and declares
# `veloro::Context <qualified name>();`. A change to any file of the
# declaration regenerates it; invalid declarations fail the build with the
# reader's message. DEPENDS names what makes a declaration generated at build
# time (its files are then known only from the generator's depfile).
function(veloro_add_context target)
  cmake_parse_arguments(ARG "" "DECLARATION;FUNCTION" "DEPENDS" ${ARGN})
  if(NOT ARG_DECLARATION OR NOT ARG_FUNCTION)
    message(FATAL_ERROR "veloro_add_context(${target}) needs DECLARATION and FUNCTION")
  endif()
  get_filename_component(declaration ${ARG_DECLARATION} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

  set(include_root ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
  set(out_hpp ${include_root}/${target}/context.hpp)
  set(out_cpp ${include_root}/${target}/context.cpp)
  set(out_dep ${include_root}/${target}/context.d)
  file(GLOB_RECURSE declaration_files CONFIGURE_DEPENDS ${declaration}/*)
  # Compiled in only when the configuration's withGlobalApi is true.
  get_property(global_api_scripts GLOBAL PROPERTY VELORO_GLOBAL_API_SCRIPTS)
  list(JOIN global_api_scripts "," global_api_list)

  add_custom_command(
    OUTPUT ${out_cpp} ${out_hpp}
    COMMAND veloro_context
      --declaration ${declaration}
      --function ${ARG_FUNCTION}
      --header ${out_hpp}
      --source ${out_cpp}
      --include ${target}/context.hpp
      --depfile ${out_dep}
      --global-api-scripts "${global_api_list}"
    DEPENDS veloro_context veloro_page_api ${global_api_scripts} ${declaration_files} ${ARG_DEPENDS}
    DEPFILE ${out_dep}
    COMMENT "Generating the compiled-in context of ${target} from ${declaration}"
    VERBATIM)

  add_library(${target} STATIC ${out_cpp} ${out_hpp})
  target_include_directories(${target} PUBLIC ${include_root})
  target_link_libraries(${target} PUBLIC veloro_core)
endfunction()
