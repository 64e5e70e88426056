# Design libraries and device data: devices.dat, keyed index files, library lookup.
add_library(foundation_devlib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/keyed_index.cpp
)
target_include_directories(foundation_devlib PUBLIC ${PROJECT_SOURCE_DIR})

zyra_test(devlib_index_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/devlib_index_test.cpp
  LIBS foundation_devlib)
