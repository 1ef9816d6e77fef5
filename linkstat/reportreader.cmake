# The one reader of report data files, shared by the programs that read
# what boards send their collectors. Included by each of them.
include_guard(GLOBAL)
add_library(reportreader STATIC ${CMAKE_CURRENT_LIST_DIR}/reportreader.cpp)
target_include_directories(reportreader PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(reportreader PUBLIC dos)

if(SUITE_TESTS)
  add_executable(reportreader_test ${CMAKE_CURRENT_LIST_DIR}/tests/reportreader_test.cpp)
  target_link_libraries(reportreader_test PRIVATE reportreader GTest::gtest_main)
  gtest_discover_tests(reportreader_test)
endif()
