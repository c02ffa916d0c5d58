# Build helpers shared by the framework, the application and the tests.

include(${CMAKE_CURRENT_LIST_DIR}/VeloroContext.cmake)

# veloro_embed_scripts(<var> <glob>...): embeds every .js file matching the
# globs as a std::string_view named after the file (app.js ->
# veloro::scripts::app) and sets <var>_SOURCES to the generated source. A new
# file matching a glob needs no build-file edit.
function(veloro_embed_scripts var)
  file(GLOB scripts CONFIGURE_DEPENDS ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(out_cpp ${out_dir}/${var}.cpp)
  set(out_hpp ${out_dir}/${var}.hpp)
  add_custom_command(
    OUTPUT ${out_cpp} ${out_hpp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND veloro_embed ${out_hpp} ${out_cpp} ${scripts}
    DEPENDS veloro_embed ${scripts}
    COMMENT "Embedding page scripts ${var}"
    VERBATIM)
  set(${var}_SOURCES ${out_cpp} PARENT_SCOPE)
endfunction()
