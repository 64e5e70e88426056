# Message texts, reports, containers, hashes and heap, file names and path
# search, the option scanner and the text utilities.
target_sources(foundation_frame PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/text_msg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/containers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filenames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_utils.cpp)

zyra_stage_data(${PROJECT_SOURCE_DIR}/data/vhdl.msg)

foreach(topic text_msg report containers hash filenames options text_utils msg_file)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/${topic}_test.cpp)
    zyra_test(${topic}_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/${topic}_test.cpp
      LIBS foundation_frame)
  endif()
endforeach()
