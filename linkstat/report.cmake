# The report half of linkstat: report data files and bags, report tables,
# change notices, the daily collection and the weekly report.
target_sources(linkstat_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/daily.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reportday.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reportfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tables.cpp)

if(SUITE_TESTS)
  add_executable(linkstat_report_test
    ${CMAKE_CURRENT_LIST_DIR}/tests/fakes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/audit_tables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/report_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/report_tables_test.cpp)
  target_link_libraries(linkstat_report_test PRIVATE linkstat_lib dos_testing GTest::gtest_main)
  gtest_discover_tests(linkstat_report_test)
endif()

if(SUITE_TESTS AND TARGET e2e_harness)
  add_executable(linkstat_report_e2e_test tests/report_e2e_test.cpp tests/audit_daily_test.cpp)
  target_link_libraries(linkstat_report_e2e_test PRIVATE e2e_harness GTest::gtest_main)
  add_dependencies(linkstat_report_e2e_test linkstat)
  foreach(tool pkzip pkarc zqpurge agview)
    if(TARGET ${tool})
      add_dependencies(linkstat_report_e2e_test ${tool})
    endif()
  endforeach()
  gtest_discover_tests(linkstat_report_e2e_test)
endif()

if(SUITE_TESTS AND TARGET linkstat_report_e2e_test)
  # A stand-in archiver that fails, damages its bag or waits, as a test says.
  add_executable(linkstat_fake_archiver tests/fake_archiver.cpp)
  add_dependencies(linkstat_report_e2e_test linkstat_fake_archiver)
  target_compile_definitions(linkstat_report_e2e_test PRIVATE
    FAKE_ARCHIVER="$<TARGET_FILE:linkstat_fake_archiver>")
endif()
