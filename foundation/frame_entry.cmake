# Program entry (response files, window options, shell link, end of run) and
# the program's own allocator.
target_sources(foundation_frame PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocator.cpp)

zyra_test(entry_frame_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/entry_frame_test.cpp
  LIBS foundation_frame)
zyra_test(allocator_classes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/allocator_classes_test.cpp
  LIBS foundation_frame)
if(ZYRA_SYSTEM_MALLOC)
  zyra_script_test(entry_run_test ${CMAKE_CURRENT_LIST_DIR}/tests/entry_run_test.sh system-malloc)
else()
  zyra_script_test(entry_run_test ${CMAKE_CURRENT_LIST_DIR}/tests/entry_run_test.sh)
endif()
