# suite_program(NAME USAGE function SOURCES file... LIBS library...
#               [TESTS file...] [TEST_LIBS library...]
#               [E2E_TESTS file...] [E2E_NEEDS target...] [E2E_PROPERTIES ...])
#
# A program of the suite: its Run and tables in the library NAME_lib (which
# its tests call), the program NAME itself with the layer's one entry
# (SUITE_MAIN: NAME::Run over the words after its name, NAME/NAME.h), unit
# tests NAME_test with the layer's fakes, and end-to-end tests NAME_e2e_test
# over the built program and the targets named in E2E_NEEDS (stand-ins or
# other programs). A folder adds anything more after the call.
function(suite_program name)
  cmake_parse_arguments(P "" "USAGE"
                        "SOURCES;LIBS;TESTS;TEST_LIBS;E2E_TESTS;E2E_NEEDS;E2E_PROPERTIES" ${ARGN})
  if(NOT P_USAGE)
    message(FATAL_ERROR "suite_program(${name}): USAGE names the function that writes its usage text")
  endif()
  add_library(${name}_lib STATIC ${P_SOURCES})
  target_include_directories(${name}_lib PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_lib PUBLIC ${P_LIBS})

  set(SUITE_NAME ${name})
  set(SUITE_HEADER ${name}/${name}.h)
  set(SUITE_USAGE ${name}::${P_USAGE})
  set(SUITE_RUN ${name}::Run)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program_main.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp @ONLY)
  add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_lib)

  if(SUITE_TESTS AND P_TESTS)
    add_executable(${name}_test ${P_TESTS})
    target_link_libraries(${name}_test PRIVATE ${name}_lib dos_testing ${P_TEST_LIBS} GTest::gtest_main)
    gtest_discover_tests(${name}_test)
  endif()
  if(SUITE_TESTS AND P_E2E_TESTS AND TARGET e2e_harness)
    add_executable(${name}_e2e_test ${P_E2E_TESTS})
    target_link_libraries(${name}_e2e_test PRIVATE e2e_harness GTest::gtest_main)
    add_dependencies(${name}_e2e_test ${name})
    foreach(need ${P_E2E_NEEDS})
      if(TARGET ${need})
        add_dependencies(${name}_e2e_test ${need})
      endif()
    endforeach()
    gtest_discover_tests(${name}_e2e_test ${P_E2E_PROPERTIES})
  endif()
endfunction()
