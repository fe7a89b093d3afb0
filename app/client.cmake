# The client: its logic (ostrelia_client) and the executable tolva-ostrelia.
file(GLOB client_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/lib/*.cpp)
add_library(ostrelia_client STATIC ${client_sources})
target_include_directories(ostrelia_client PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src/lib)
target_link_libraries(ostrelia_client PUBLIC ostrelia_context shell_core)
ostrelia_warnings(ostrelia_client)

if(TARGET shell_gtk)
  add_executable(tolva-ostrelia ${CMAKE_CURRENT_LIST_DIR}/src/main.cpp)
  target_link_libraries(tolva-ostrelia PRIVATE ostrelia_client shell_gtk)
  set_target_properties(tolva-ostrelia PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  # The web-process extension is loaded from the executable's folder.
  add_dependencies(tolva-ostrelia ostrelia-webext)
  ostrelia_warnings(tolva-ostrelia)
endif()
