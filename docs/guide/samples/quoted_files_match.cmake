# Fails when a file the guide quotes in full no longer reads as quoted.
# Usage: cmake -DGUIDE=<README.md> -DSAMPLES=<dir> -DFILES="a;b" -P quoted_files_match.cmake
file(READ ${GUIDE} guide)
foreach(name IN LISTS FILES)
  file(READ ${SAMPLES}/${name} content)
  string(FIND "${guide}" "${content}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the guide's copy of samples/${name} differs from the file")
  endif()
endforeach()
message("the guide quotes its samples as they are")
