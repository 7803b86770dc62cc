# talvo_module(<name> [DEPS <targets>...] [QT])
# Builds the folder's sources (all .cpp below it, outside tests/) into the
# static library talvo_<name>, and the .cpp files of tests/ into <name>_tests.
function(talvo_module name)
  cmake_parse_arguments(M "QT" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/bench/")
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
  if(TALVO_BUILD_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE talvo_${name} ${M_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      TALVO_SOURCE_DIR="${TALVO_SOURCE_DIR}"
      TALVO_PYTHON="${TALVO_PYTHON}"
      TALVO_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/test-tmp")
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
