# `cpack` in the build directory makes the Debian packages:
#   tarnwell        the door, its tools, manual page and documentation
#   libkestrix5     the shared library a door built on Kestrix runs with
#   libkestrix-dev  headers, static library, CMake package and pkg-config file
# Debian's versions cannot hold a release tag's hyphen and must sort a tag
# before its release: 5.10.beta-3 becomes 5.10~beta3.

string(REPLACE "-" "" KESTRIX_DEB_TAG "${KESTRIX_VERSION_TAG}")
if(KESTRIX_DEB_TAG)
  set(KESTRIX_DEB_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}~${KESTRIX_DEB_TAG}")
else()
  set(KESTRIX_DEB_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()
set(KESTRIX_RUNTIME_PACKAGE libkestrix${PROJECT_VERSION_MAJOR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrix)
set(CPACK_PACKAGE_VERSION ${KESTRIX_DEB_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrix developers")
# Each package's description below opens with its synopsis line.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Debugging information stays in the build; the packages carry the code.
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL door runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${KESTRIX_DEB_VERSION})

set(CPACK_DEBIAN_DOOR_PACKAGE_NAME tarnwell)
set(CPACK_DEBIAN_DOOR_PACKAGE_SECTION net)
# The door carries the library and the C++ run time inside it.
set(CPACK_DEBIAN_DOOR_PACKAGE_DEPENDS "libc6, libncursesw6, libtinfo6")
set(CPACK_DEBIAN_DOOR_DESCRIPTION "caller-screening door for bulletin board systems
Tarnwell checks a BBS caller's phone number, birth date and user name
against deny lists and tells the BBS through its exit code. The package
also holds the tools for trying a door without a BBS.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${KESTRIX_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6, libtinfo6")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "door-session library for bulletin board systems
Kestrix reads a BBS's drop file and the door's configuration, talks to the
caller, mirrors the caller's screen on the sysop's console with a status
line, and watches carrier, time and inactivity. This is the shared library
that doors built on it run with.")
# The shared library cache learns of the new library when the package lands.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/deb-runtime/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/deb-runtime/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkestrix-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${KESTRIX_RUNTIME_PACKAGE} (= ${KESTRIX_DEB_VERSION}), libncurses-dev")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "door-session library for bulletin board systems (development files)
The headers, the static library, the CMake package, the pkg-config file
and the door author's guide for building BBS doors in C or C++ on Kestrix.")

include(CPack)
