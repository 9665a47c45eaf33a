# The pkg-config file beside the CMake package config, and the Debian package
# that `make package` builds with CPack: library, headers, CMake config,
# pkg-config file, the program and the Python module.

# pkg-config: relocatable (the prefix is found from the file's own folder).
# A static library needs its dependencies on the consumer's link line, so
# they are required publicly; a shared one carries them itself.
file(RELATIVE_PATH TAVREL_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" TAVREL_PC_PREFIX "${TAVREL_PC_PREFIX}")
# The static library's allocator settings are kept in every link by the
# symbol that the CMake target names too.
if(BUILD_SHARED_LIBS)
  set(TAVREL_PC_REQUIRES "Requires.private")
  set(TAVREL_PC_LINK_EXTRA "")
else()
  set(TAVREL_PC_REQUIRES "Requires")
  set(TAVREL_PC_LINK_EXTRA " -Wl,--undefined=tavrel_allocator_settings")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavrel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tavrel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tavrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tavrel: lobe analysis program and C++20 image-analysis library, with its Python module")
set(CPACK_PACKAGE_CONTACT "Tavrel developers <tavrel@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Shared libraries of the program and the module, found by dpkg-shlibdeps;
# the development files that the static library needs at link time, and numpy
# for the module.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxml2-dev, libtiff-dev, libpng-dev, libcairo2-dev, libfontconfig-dev, python3-numpy")
# The face of the labels ("Arial Narrow" resolves to Liberation Sans Narrow).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
include(CPack)
