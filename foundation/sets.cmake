# Bit sets without the object store: eqtune and the minimizer link this (and
# the program frame) without the design-file machinery.
add_library(foundation_sets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bitset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_core.cpp)
target_include_directories(foundation_sets PUBLIC ${PROJECT_SOURCE_DIR})
# The frame gives the program allocator and the fatal report.
target_link_libraries(foundation_sets PUBLIC foundation_frame)

zyra_test(store_sets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/store_sets_test.cpp
  LIBS foundation_sets)
