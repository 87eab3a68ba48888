# What a door author gets from `cmake --install`: the public headers under
# include/kestrix/, the static and the shared library, a CMake package
# (find_package(Kestrix) gives Kestrix::kestrix and Kestrix::kestrix_static),
# a pkg-config file (kestrix.pc) and the door author's guide. Components: "runtime" is the shared
# library a door needs to run, "development" everything to build one.

include(CMakePackageConfigHelpers)

install(TARGETS kestrix kestrix_shared EXPORT KestrixTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(DIRECTORY include/kestrix DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.h")
install(FILES ${KESTRIX_GENERATED_INCLUDE}/kestrix/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kestrix COMPONENT development)

install(FILES docs/door-guide.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrix COMPONENT development)

set(KESTRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kestrix)
install(EXPORT KestrixTargets NAMESPACE Kestrix:: DESTINATION ${KESTRIX_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/KestrixConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/KestrixConfig.cmake
  INSTALL_DESTINATION ${KESTRIX_CMAKE_DIR})
# A door built for 5.x runs with any later 5.x: the soname's promise.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KestrixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KestrixConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/KestrixConfigVersion.cmake
  DESTINATION ${KESTRIX_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds its prefix from where it lies, so that an
# installed tree moved elsewhere (a package unpacked into a scratch root)
# still builds doors.
set(KESTRIX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH KESTRIX_PKGCONFIG_TO_PREFIX /prefix/${KESTRIX_PKGCONFIG_DIR} /prefix)
configure_file(cmake/kestrix.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kestrix.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kestrix.pc DESTINATION ${KESTRIX_PKGCONFIG_DIR} COMPONENT development)
