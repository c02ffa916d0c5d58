# Runs in CPack once the files are installed in the staging tree and before
# the package is made: strips the program and sets the package type it
# reports (`bundle_type`) to "deb".

file(GLOB_RECURSE programs LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/${CPACK_ORBILO_PROGRAM}")
list(LENGTH programs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected the program ${CPACK_ORBILO_PROGRAM} once in "
                      "${CPACK_TEMPORARY_INSTALL_DIRECTORY}, found: ${programs}")
endif()

# Stripped first: the marker must be in the file exactly once, and the
# patched bytes must be the ones that end up in the package.
execute_process(COMMAND ${CPACK_ORBILO_STRIP} --strip-unneeded --remove-section=.comment
                        --remove-section=.note ${programs}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND sh ${CPACK_ORBILO_PATCH_BUNDLE_TYPE} ${programs} DEB
                COMMAND_ERROR_IS_FATAL ANY)
