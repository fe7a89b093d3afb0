# ostrelia_use_json(TARGET SCOPE): nlohmann-json for TARGET. It is header-only: a cross build gets a
# copy of just its folder, never the build machine's whole include tree.
function(ostrelia_use_json target scope)
  if(CMAKE_CROSSCOMPILING)
    set(root ${CMAKE_BINARY_DIR}/_deps/nlohmann-include)
    if(NOT EXISTS ${root}/nlohmann)
      file(COPY /usr/include/nlohmann DESTINATION ${root})
    endif()
    target_include_directories(${target} SYSTEM ${scope} ${root})
  else()
    find_package(nlohmann_json 3 REQUIRED)
    target_link_libraries(${target} ${scope} nlohmann_json::nlohmann_json)
  endif()
endfunction()
