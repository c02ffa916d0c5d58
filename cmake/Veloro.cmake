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

# veloro_include_root(<target> <folder>): gives <target> an include root that
# holds only <folder> of the source tree (a link to it), so that
# "<folder>/x.hpp" resolves and no other folder's headers do. Each layer of
# the framework gets one; a layer sees the layers under it through its
# public link to them, and a file that includes a higher layer's header
# fails to compile.
function(veloro_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
