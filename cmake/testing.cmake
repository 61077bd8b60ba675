# GoogleTest: Debian's build natively, the sources in /usr/src/googletest
# compiled by the cross compiler for Windows.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  survey_third_party(gtest gtest_main gmock gmock_main)
else()
  find_package(GTest REQUIRED)
endif()

# survey_add_test(NAME sources... [LIBS libs...])
# One test program, one ctest entry; run through the Wine wrapper when cross-compiling.
function(survey_add_test name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "SURVEY_SOURCE_DIR=${PROJECT_SOURCE_DIR};SURVEY_BINARY_DIR=${CMAKE_BINARY_DIR}"
    LABELS "${T_LABELS}")
endfunction()
