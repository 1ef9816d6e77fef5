# The report half of linkstat: report data files and bags, report tables,
# change notices, the daily collection and the weekly report.
target_sources(linkstat_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/daily.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reportfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tables.cpp)
