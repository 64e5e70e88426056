# Helpers shared by every folder's CMakeLists.txt.

# zyra_library(<name> [SOURCES <files...>] [LINK_COMPONENTS <libraries...>])
# The static library of the calling folder (every .cpp of the folder when no
# SOURCES are given). LINK_COMPONENTS states every library it may use: it
# links those and nothing else, and its sources and tests include headers
# only of its own folder and of these (tests/layout checks both).
function(zyra_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LINK_COMPONENTS" ${ARGN})
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LINK_COMPONENTS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE ";" " " components "${L_LINK_COMPONENTS}")
  set_property(GLOBAL APPEND PROPERTY ZYRA_LIBRARY_LINES "${name} ${folder} ${components}")
endfunction()

# zyra_write_library_list(): writes build/layout/libraries.txt, one line per
# library: its name, its folder and the libraries it may link.
function(zyra_write_library_list)
  get_property(lines GLOBAL PROPERTY ZYRA_LIBRARY_LINES)
  string(REPLACE ";" "\n" text "${lines}")
  file(WRITE ${PROJECT_BINARY_DIR}/layout/libraries.txt "${text}\n")
endfunction()

# zyra_test(<name> SOURCES <files...> [LIBS <targets...>])
# A GoogleTest binary run by CTest from its own build directory, linked with
# the test support of tests/support. Tests find the source tree and the
# staged installation through the environment.
function(zyra_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zyra_test_support GTest::gtest GTest::gtest_main Threads::Threads)
  if(ZYRA_QUICK_TESTS)
    # Test sources are mostly assertion macros: optimizing them costs more
    # build time than it saves at run time. The code under test keeps its flags.
    target_compile_options(${name} PRIVATE -O0 -g0)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "ZYRA_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZYRA_STAGE=${ZYRA_STAGE};ZYRA_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# zyra_script_test(<name> <script> [args...])
# A shell-script test (oracles such as berkeley-abc or ghdl); it gets the same environment.
function(zyra_script_test name script)
  add_test(NAME ${name} COMMAND bash ${script} ${ARGN} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "ZYRA_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZYRA_STAGE=${ZYRA_STAGE};ZYRA_BUILD_DIR=${PROJECT_BINARY_DIR};ZYRA_ALLOCATOR=${ZYRA_ALLOCATOR};PATH=${ZYRA_STAGE}/bin:${PROJECT_BINARY_DIR}/tools/bin:$ENV{PATH};VANTREL_DIR=${ZYRA_STAGE}")
endfunction()

# zyra_program(<name>): one of the three programs, staged in stage/bin.
function(zyra_program name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZYRA_STAGE}/bin)
endfunction()

# zyra_tool(<name>): a test tool, built into build/tools/bin.
function(zyra_tool name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools/bin)
endfunction()

# zyra_stage_data(<file> [DEST bin|lib/...]): copy a data file into the staged tree;
# it is copied again whenever it changes.
function(zyra_stage_data src)
  cmake_parse_arguments(D "" "DEST" "" ${ARGN})
  if(NOT D_DEST)
    set(D_DEST bin)
  endif()
  get_filename_component(fname ${src} NAME)
  configure_file(${src} ${ZYRA_STAGE}/${D_DEST}/${fname} COPYONLY)
endfunction()

# zyra_folder_tests([LIBS <targets...>] [DEPENDS <targets...>] [DIR <dir>])
# Every <dir>/*_test.cpp of the calling folder (<dir> is tests/ unless given)
# is a test binary linked with LIBS, every <dir>/*_test.sh a script test.
# Each is named after the folder and the file: foundation/frame/tests/hash_test.cpp
# is foundation_frame_hash, so that `ctest -R foundation` selects a folder.
# The binaries are built after the DEPENDS targets that their tests run.
function(zyra_folder_tests)
  cmake_parse_arguments(F "" "DIR" "LIBS;DEPENDS" ${ARGN})
  if(NOT F_DIR)
    set(F_DIR tests)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix ${folder})
  file(GLOB cpp_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${F_DIR}/*_test.cpp)
  foreach(t ${cpp_tests})
    get_filename_component(n ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" n ${n})
    zyra_test(${prefix}_${n} SOURCES ${t} LIBS ${F_LIBS})
    if(F_DEPENDS)
      add_dependencies(${prefix}_${n} ${F_DEPENDS})
    endif()
  endforeach()
  file(GLOB script_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${F_DIR}/*_test.sh)
  foreach(t ${script_tests})
    get_filename_component(n ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" n ${n})
    zyra_script_test(${prefix}_${n} ${t})
  endforeach()
endfunction()

# zyra_add_subfolders(): adds every sub-folder of the calling folder that has
# a CMakeLists.txt, in name order.
function(zyra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(c ${children})
    if(IS_DIRECTORY ${c} AND EXISTS ${c}/CMakeLists.txt)
      add_subdirectory(${c})
    endif()
  endforeach()
endfunction()
