ostrelia_unit_test(url_parser_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/url_parser_test.cpp LIBS weburl)
