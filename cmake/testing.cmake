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

# survey_add_test(NAME sources... [LIBS libs...] [LABELS labels...] [SPLIT filters...])
# One test program, one ctest entry; run through the Wine wrapper when cross-compiling.
# With SPLIT, one ctest entry per GoogleTest filter (NAME_<filter>, "*" and "/" left out
# of the name) instead, so that the parts of a long program run side by side.
function(survey_add_test name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS;SPLIT" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(tests)
  if(T_SPLIT)
    foreach(filter ${T_SPLIT})
      string(REGEX REPLACE "[*/]" "" part "${filter}")
      add_test(NAME ${name}_${part} COMMAND ${name} --gtest_filter=${filter})
      list(APPEND tests ${name}_${part})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "SURVEY_SOURCE_DIR=${PROJECT_SOURCE_DIR};SURVEY_BINARY_DIR=${CMAKE_BINARY_DIR}"
    LABELS "${T_LABELS}")
endfunction()
