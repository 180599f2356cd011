# Helpers shared by the folders' CMakeLists.txt.
#
#   quorvex_library(NAME SOURCES a.cpp b.cpp DEPS other_lib Qt6::Widgets)
#   quorvex_test(NAME SOURCES a_test.cpp DEPS lib [QT])   QT: a QApplication runs (offscreen)
#   quorvex_bench(NAME SOURCES a_bench.cpp DEPS lib)

# Every test program with the tools and data it runs on, and the tests without Qt: the sanitizer
# builds build only these (see .ci/run).
add_custom_target(all_tests)
add_custom_target(plain_tests)

# Qt's meta-object compiler runs only for targets whose folder declares Q_OBJECT classes.
function(quorvex_automoc target)
  file(GLOB _files ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _hits REGEX "Q_OBJECT|Q_GADGET")
    if(_hits)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      return()
    endif()
  endforeach()
endfunction()

function(quorvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  quorvex_automoc(${name})
endfunction()

function(quorvex_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quorvex_automoc(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support_qt GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gmock)
  endif()
  add_dependencies(all_tests ${name})
  # Qt is not built with ThreadSanitizer, so the TSan job leaves out the tests labelled "qt".
  if(ARG_QT)
    set(_labels qt)
  else()
    set(_labels plain)
    add_dependencies(plain_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS ${_labels})
endfunction()

function(quorvex_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()
