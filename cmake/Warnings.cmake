# ostrelia_warnings(target): the project's warning set, errors when OSTRELIA_WERROR is on.
function(ostrelia_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${OSTRELIA_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${OSTRELIA_WERROR}>:-Werror>)
  endif()
endfunction()
