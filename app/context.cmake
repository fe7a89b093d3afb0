# The client's built-in context: GAME_HOST, the local pages packed into the asset table, the
# permission tables and the default window icon, in the static library ostrelia_context.
include(${CMAKE_CURRENT_LIST_DIR}/game_host.cmake)
ostrelia_check_game_host("${GAME_HOST}")
set(GAME_URL "https://${GAME_HOST}/launcher.php?client=native")

set(context_generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/src/lib/context/game_host.h.in
               ${context_generated}/ostrelia/game_host.h @ONLY)

# The local content folder as the table holds it: every file of dist/, "*.in" templates filled
# in for GAME_HOST. configure_file rewrites a file only when its content changes, so the packer
# runs again exactly when a page, the emblem or GAME_HOST changes.
set(content_source ${CMAKE_SOURCE_DIR}/dist)
set(content_folder ${CMAKE_CURRENT_BINARY_DIR}/dist)
file(GLOB_RECURSE content_inputs CONFIGURE_DEPENDS RELATIVE ${content_source} ${content_source}/*)
set(content_files "")
foreach(input IN LISTS content_inputs)
  if(input MATCHES "^(.*)\\.in$")
    configure_file(${content_source}/${input} ${content_folder}/${CMAKE_MATCH_1} @ONLY)
    list(APPEND content_files ${content_folder}/${CMAKE_MATCH_1})
  else()
    configure_file(${content_source}/${input} ${content_folder}/${input} COPYONLY)
    list(APPEND content_files ${content_folder}/${input})
  endif()
endforeach()
# Files removed from dist/ leave the table too.
file(GLOB_RECURSE staged_files ${content_folder}/*)
foreach(staged IN LISTS staged_files)
  if(NOT staged IN_LIST content_files)
    file(REMOVE ${staged})
  endif()
endforeach()

# The packer runs on the build machine; a cross build makes a host copy of it.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(assetpack_host_dir ${CMAKE_CURRENT_BINARY_DIR}/assetpack-host)
  ExternalProject_Add(assetpack_host
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/assetpack
    BINARY_DIR ${assetpack_host_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    BUILD_ALWAYS ON  # the sub-build decides what changed; a new packer repacks
    BUILD_BYPRODUCTS ${assetpack_host_dir}/assetpack
    INSTALL_COMMAND "")
  set(assetpack_command ${assetpack_host_dir}/assetpack)
  set(assetpack_dependency assetpack_host ${assetpack_host_dir}/assetpack)
else()
  set(assetpack_command $<TARGET_FILE:assetpack>)
  set(assetpack_dependency assetpack)
endif()

set(embedded_assets_source ${context_generated}/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${embedded_assets_source}
  COMMAND ${assetpack_command} ${content_folder} ${embedded_assets_source}
  DEPENDS ${assetpack_dependency} ${content_files} ${context_generated}/ostrelia/game_host.h
  COMMENT "Packing the local pages into the asset table"
  VERBATIM)

file(GLOB context_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/lib/context/*.cpp)
add_library(ostrelia_context STATIC ${context_sources} ${embedded_assets_source})
target_include_directories(ostrelia_context
  PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src/lib/context ${context_generated}
  PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/lib)
target_link_libraries(ostrelia_context PUBLIC shell_core)
ostrelia_warnings(ostrelia_context)
