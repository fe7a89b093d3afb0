# URL Pattern (construction, canonicalization, regexp translation, exec) and the label glob.
ostrelia_unit_test(url_pattern_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/url_pattern_test.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/url_pattern_regexp_test.cpp LIBS weburl)
# The regexp translation is tested through weburl's internal interface.
target_include_directories(url_pattern_test PRIVATE ${PROJECT_SOURCE_DIR}/weburl/src)
ostrelia_unit_test(glob_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/glob_test.cpp LIBS weburl)
