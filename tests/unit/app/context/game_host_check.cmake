# cmake -DSOURCE_DIR=... -DWORK_DIR=... [-DGENERATOR=...] -P game_host_check.cmake
# Runs the GAME_HOST check on a table of hosts, then configures a throw-away build folder with a
# bad host to see the whole configure stop with the message.
if(DEFINED CHECK_ONE)
  include(${SOURCE_DIR}/app/check_game_host.cmake)
  ostrelia_check_game_host("${CHECK_ONE}")
  return()
endif()

set(good
  "ostrelia.tolva.fr" "localhost" "jeu.example.org" "a-b.example" "xn--bcher-kva.example"
  "127.0.0.1" "0.0.0.0" "x.y2" "a.b.c.d.e")
# host|expected words of the message
set(bad
  "Ostrelia.Tolva.FR|not in lower case (write \"ostrelia.tolva.fr\")"
  "https://ostrelia.tolva.fr|holds a scheme"
  "ostrelia.tolva.fr/|holds a path"
  "ostrelia.tolva.fr:443|holds a port"
  "user@ostrelia.tolva.fr|user information"
  "ostrelia.tolva.fr.|ends with a dot"
  "ostrelia..fr|empty label"
  ".ostrelia.fr|empty label"
  "|is empty"
  "ostr elia.fr|characters other than"
  "bücher.example|characters other than"
  "a_b.example|characters other than"
  "-a.example|begins or ends with a hyphen"
  "1.2.3|not an IPv4 address"
  "example.0x10|not an IPv4 address"
  "256.1.1.1|not an IPv4 address"
  "01.2.3.4|not an IPv4 address"
  "[::1]|IPv6")

set(failures "")
foreach(host IN LISTS good)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DCHECK_ONE=${host}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    list(APPEND failures "accepted host \"${host}\" was refused: ${error}")
  endif()
endforeach()
foreach(row IN LISTS bad)
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" 0 ${bar} host)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${row}" ${after} -1 words)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} "-DCHECK_ONE=${host}"
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  string(FIND "${error}" "${words}" found)
  if(result EQUAL 0)
    list(APPEND failures "host \"${host}\" was accepted")
  elseif(found EQUAL -1)
    list(APPEND failures "host \"${host}\": message lacks \"${words}\": ${error}")
  endif()
endforeach()

# The real thing: a configure with a bad GAME_HOST stops before anything is generated.
set(folder ${WORK_DIR}/bad-host)
file(REMOVE_RECURSE ${folder})
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${folder} -G ${GENERATOR}
                        -DGAME_HOST=Ostrelia.Tolva.FR -DOSTRELIA_TESTS=OFF -DOSTRELIA_BENCH=OFF
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
string(REGEX REPLACE "[ \n]+" " " error "${error}")
string(FIND "${error}" "Invalid GAME_HOST \"Ostrelia.Tolva.FR\"" found)
if(result EQUAL 0)
  list(APPEND failures "configuring with GAME_HOST=Ostrelia.Tolva.FR succeeded")
elseif(found EQUAL -1)
  list(APPEND failures "the configure failed without the GAME_HOST message: ${error}")
elseif(EXISTS ${folder}/build.ninja OR EXISTS ${folder}/Makefile)
  list(APPEND failures "the failed configure still generated build files")
endif()
file(REMOVE_RECURSE ${folder})

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "GAME_HOST check:\n  ${text}")
endif()
message(STATUS "GAME_HOST check: every case behaves")
