# talvo_tests(<executable> SOURCES <files>... [LIBS <targets>...])
# A GoogleTest executable whose cases ctest finds, run with the offscreen Qt
# platform, knowing the source tree, the Python the build found and a
# scratch folder of its own; it may open the fixtures' doors into the
# drawing host (TALVO_TEST_DOORS).
function(talvo_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    TALVO_TEST_DOORS
    TALVO_SOURCE_DIR="${TALVO_SOURCE_DIR}"
    TALVO_PYTHON="${TALVO_PYTHON}"
    TALVO_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/test-tmp")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# talvo_module(<name> [DEPS <targets>...] [TEST_DEPS <targets>...] [QT])
# Builds the folder's sources (all .cpp below it, outside tests/, bench/ and
# window/) into the static library talvo_<name>, and the .cpp files of tests/
# (but the window tests, tests/window_*) into <name>_tests.
function(talvo_module name)
  cmake_parse_arguments(M "QT" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/bench/")
  list(FILTER sources EXCLUDE REGEX "/window/")
  if(sources)
    add_library(talvo_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(talvo_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(talvo_${name} ${scope} ${TALVO_SOURCE_DIR})
  if(M_DEPS)
    target_link_libraries(talvo_${name} ${scope} ${M_DEPS})
  endif()
  if(M_QT)
    set_target_properties(talvo_${name} PROPERTIES AUTOMOC ON)
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(FILTER tests EXCLUDE REGEX "/window_[^/]*$")
  if(TALVO_BUILD_TESTS AND tests)
    talvo_tests(${name}_tests SOURCES ${tests}
      LIBS talvo_${name} ${M_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
endfunction()

# talvo_ui_module(<name> [DEPS <targets>...] [TEST_DEPS <targets>...])
# The Qt half of a folder built with talvo_module(<name>): the sources of
# window/ into the static library talvo_<name>_ui (AUTOMOC, on talvo_<name>
# and Qt Widgets), and tests/window_*_test.cpp into <name>_window_tests,
# which bring their own main (a QApplication). Nothing without the GUI.
function(talvo_ui_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/window/*.cpp)
  if(NOT TALVO_BUILD_GUI OR NOT sources)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_library(talvo_${name}_ui STATIC ${sources})
  set_target_properties(talvo_${name}_ui PROPERTIES AUTOMOC ON)
  target_link_libraries(talvo_${name}_ui PUBLIC talvo_${name} Qt6::Widgets ${M_DEPS})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/window_*_test.cpp)
  if(TALVO_BUILD_TESTS AND tests)
    talvo_tests(${name}_window_tests SOURCES ${tests}
      LIBS talvo_${name}_ui ${M_TEST_DEPS} Qt6::Test GTest::gtest GTest::gmock)
  endif()
endfunction()
