# The persistent object store: object model, design files, compressed
# streams, strings, persistent containers, graphs, wildcards.
add_library(foundation_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zstream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poly_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poly_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_persist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/digraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/choose.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pcontainers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sorted_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wildcard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_names.cpp)
target_include_directories(foundation_store PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(foundation_store PUBLIC foundation_sets foundation_frame ZLIB::ZLIB)

zyra_test(store_format_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/store_format_test.cpp
  LIBS foundation_store)

zyra_test(store_graph_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/store_graph_test.cpp
  LIBS foundation_store)

zyra_test(store_objects_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/store_objects_test.cpp
  LIBS foundation_store)
zyra_test(store_registry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/store_registry_test.cpp
  LIBS foundation_store)
