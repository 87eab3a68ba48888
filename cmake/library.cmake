# The library, Kestrix::kestrix (shared, with a versioned soname) and
# Kestrix::kestrix_static, made of one set of objects. The objects are
# position-independent, since the shared library is made of them, and hide
# every symbol the public headers do not declare, so that the shared library
# exports the kx_ operations and the control block and nothing else.
#
# A door sees only include/ (and the generated kestrix/version.h); the
# library's own code, its tests and its tools also see the source tree,
# through kestrix_internals.

set(KESTRIX_GENERATED_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/include)
configure_file(include/kestrix/version.h.in ${KESTRIX_GENERATED_INCLUDE}/kestrix/version.h @ONLY)

# Each directory is one module; new files join their module without edits here.
file(GLOB_RECURSE KESTRIX_DOOR_SOURCES CONFIGURE_DEPENDS door/*.cpp)
file(GLOB KESTRIX_HOST_SOURCES CONFIGURE_DEPENDS host/*.cpp host/posix/*.cpp)

add_library(kestrix_objects OBJECT ${KESTRIX_DOOR_SOURCES} ${KESTRIX_HOST_SOURCES})
set_target_properties(kestrix_objects PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(kestrix_objects PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/include ${KESTRIX_GENERATED_INCLUDE}
  ${CURSES_INCLUDE_DIRS})

function(kestrix_library name type)
  add_library(${name} ${type} $<TARGET_OBJECTS:kestrix_objects>)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${KESTRIX_GENERATED_INCLUDE}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()

kestrix_library(kestrix STATIC)
# Installed, the package's Kestrix::curses stands for ncurses as found on
# the door author's machine.
target_link_libraries(kestrix PUBLIC "$<BUILD_INTERFACE:${CURSES_LIBRARIES}>" "$<INSTALL_INTERFACE:Kestrix::curses>")
set_target_properties(kestrix PROPERTIES EXPORT_NAME kestrix_static)

kestrix_library(kestrix_shared SHARED)
target_link_libraries(kestrix_shared PRIVATE ${CURSES_LIBRARIES})
target_link_options(kestrix_shared PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/kestrix.map)
if(KESTRIX_FUZZ)
  target_link_options(kestrix_shared PRIVATE -fsanitize=fuzzer-no-link)
elseif(NOT KESTRIX_SANITIZE)
  # A sanitized library leaves the sanitizers' run time to the program.
  target_link_options(kestrix_shared PRIVATE -Wl,--no-undefined)
endif()
set_property(TARGET kestrix_shared APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/kestrix.map)
set_target_properties(kestrix_shared PROPERTIES
  OUTPUT_NAME kestrix
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  EXPORT_NAME kestrix)

# The names a door links, the same in this tree as installed.
add_library(Kestrix::kestrix ALIAS kestrix_shared)
add_library(Kestrix::kestrix_static ALIAS kestrix)

# The library's own view: the source tree's internal headers beside the
# public ones, for the tests, benchmarks, fuzz targets and test tools.
add_library(kestrix_internals INTERFACE)
target_include_directories(kestrix_internals INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kestrix_internals INTERFACE kestrix)
