# The launcher page in the real engine: a test-only view on the local origin, driven by a test.
if(NOT OSTRELIA_PORTABLE_ONLY AND TARGET ostrelia_context)
  include(${CMAKE_CURRENT_LIST_DIR}/support/e2e_settings.cmake)
  pkg_check_modules(LAUNCHER_VIEW_WEB REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
  add_executable(launcher_view ${CMAKE_CURRENT_LIST_DIR}/launcher_view/launcher_view.cpp)
  if(TARGET shell_gtk)
    target_link_libraries(launcher_view PRIVATE shell_gtk)
  else()
    target_sources(launcher_view PRIVATE ${CMAKE_SOURCE_DIR}/shell/gtk/local_origin.cpp)
  endif()
  target_include_directories(launcher_view PRIVATE ${CMAKE_SOURCE_DIR}/shell/gtk)
  target_link_libraries(launcher_view PRIVATE ostrelia_context shell_core PkgConfig::LAUNCHER_VIEW_WEB)
  ostrelia_warnings(launcher_view)

  add_test(NAME e2e.launcher_view
    COMMAND ${OSTRELIA_E2E_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/launcher_view/test_launcher_view.py
            --client $<TARGET_FILE:launcher_view>
            --work ${OSTRELIA_E2E_WORK}/launcher-view
            --artifacts ${OSTRELIA_E2E_ARTIFACTS})
  set_tests_properties(e2e.launcher_view PROPERTIES LABELS e2e TIMEOUT 300)
endif()
