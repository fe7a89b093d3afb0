# The core's public headers use nlohmann-json (page-call values, service scopes). It is
# header-only: a cross build gets a copy of just its folder, never the build machine's whole
# include tree.
if(CMAKE_CROSSCOMPILING)
  set(shell_core_json_root ${CMAKE_CURRENT_BINARY_DIR}/nlohmann-include)
  file(COPY /usr/include/nlohmann DESTINATION ${shell_core_json_root})
  target_include_directories(shell_core SYSTEM PUBLIC ${shell_core_json_root})
else()
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(shell_core PUBLIC nlohmann_json::nlohmann_json)
endif()
