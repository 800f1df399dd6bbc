# The Windows build's dependencies under the names the Linux build finds
# them by. scripts/build-windows.sh provides them: fmt, spdlog and pugixml
# installed in TROVELLA_WINDOWS_DEPS, Boost's headers in a folder of their
# own (TROVELLA_BOOST_INCLUDE); zlib comes from MinGW's root.
find_package(spdlog REQUIRED CONFIG)
find_package(fmt REQUIRED CONFIG)
find_package(pugixml REQUIRED CONFIG)
find_package(ZLIB REQUIRED)

# Boost.JSON and Boost.URL are compiled from their src.hpp together with Asio
# and Beast (http/boost_impl.cpp), so their targets carry headers only.
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${TROVELLA_BOOST_INCLUDE})
foreach(component json url)
  add_library(Boost::${component} INTERFACE IMPORTED)
  set_target_properties(Boost::${component} PROPERTIES INTERFACE_LINK_LIBRARIES Boost::headers)
endforeach()

if(TROVELLA_BUILD_TESTS)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Defines GTest::gtest and GTest::gtest_main.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
