# Helpers shared by every folder's CMakeLists.txt.
# Includes are written from the repository root: #include "platform/ini/inifile.h".

# ombrix_add_library(<name> SOURCES ... LIBS ...)
function(ombrix_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# ombrix_glob_library(<name> DIR <dir> LIBS ...): every .cpp/.h directly in <dir>.
function(ombrix_glob_library name)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h ${A_DIR}/*.qrc)
  file(GLOB cpps CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(cpps)
    ombrix_add_library(${name} SOURCES ${srcs} LIBS ${A_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} INTERFACE ${A_LIBS})
  endif()
endfunction()

# ombrix_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# Every test runs headless; tests that need the database servers read the
# environment that scripts/test exports (see tests/common/testdb.h).
function(ombrix_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE OMBRIX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT})
  # Tests that use the shared sample database run one at a time: several of them write
  # the same rows (printer list, session table, task rows).
  foreach(src ${A_SOURCES})
    get_filename_component(src_abs ${src} ABSOLUTE)
    if(EXISTS ${src_abs})
      file(READ ${src_abs} text)
      if(text MATCHES "tests/common/testdb.h")
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ombrix_sample_db)
        break()
      endif()
    endif()
  endforeach()
endfunction()

# ombrix_glob_tests(<prefix> LIBS ...): one test per tst_*.cpp in this folder.
function(ombrix_glob_tests prefix)
  cmake_parse_arguments(A "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tsts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(f ${tsts})
    get_filename_component(n ${f} NAME_WE)
    ombrix_add_test(${prefix}_${n} SOURCES ${f} LIBS ${A_LIBS} LABELS ${prefix} ${A_LABELS})
  endforeach()
endfunction()

# ombrix_add_subfolders([EXCEPT name...]): adds every sub-folder of this folder that has a
# CMakeLists.txt.
function(ombrix_add_subfolders)
  cmake_parse_arguments(A "" "" "EXCEPT" ${ARGN})
  file(GLOB subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(d ${subdirs})
    get_filename_component(n ${d} NAME)
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/CMakeLists.txt AND NOT n IN_LIST A_EXCEPT)
      add_subdirectory(${n})
    endif()
  endforeach()
endfunction()
