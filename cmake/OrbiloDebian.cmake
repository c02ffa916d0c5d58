# The Debian package of Orbilo: `cpack -G DEB` in a configured build tree
# makes <package>_<version>_<arch>.deb from the install rules of app/.
#
# Included from app/CMakeLists.txt after the install rules; reads the
# product's name, identifier and version from the application's
# declaration, as the install rules do.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORBILO_PACKAGE})
set(CPACK_PACKAGE_VERSION ${ORBILO_VERSION})
set(CPACK_PACKAGE_VENDOR ${ORBILO_PRODUCT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)  # the pre-build step strips and marks the program
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Only the application's install rules make the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Orbilo;/")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/OrbiloDebianPreBuild.cmake)
set(CPACK_ORBILO_PROGRAM ${ORBILO_PROGRAM})
set(CPACK_ORBILO_PATCH_BUNDLE_TYPE ${PROJECT_SOURCE_DIR}/scripts/patch-bundle-type.sh)
set(CPACK_ORBILO_STRIP ${CMAKE_STRIP})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME ${ORBILO_PACKAGE})
set(CPACK_DEBIAN_PACKAGE_VERSION ${ORBILO_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORBILO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ORBILO_HOMEPAGE})
# Depends: from the shared libraries the program is linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The first line is the synopsis; the next lines, the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orbilo web client in its own desktop window
Orbilo shows the hosted Orbilo web client in a native window (GTK 3 and
WebKitGTK) and keeps its cookies and site data for each user, so that a
session lasts from one start to the next. When the web client cannot be
reached, a holding page offers to try again.")

include(CPack)
