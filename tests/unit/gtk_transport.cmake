# The GTK back end's transport pieces: both ends of the navigation gate, and the check of a
# page's message text in the web-process extension.
if(TARGET shell_gtk)
  ostrelia_unit_test(gtk_transport_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigation_gate_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/page_text_test.cpp
    LIBS shell_gtk)
  target_include_directories(gtk_transport_test PRIVATE ${CMAKE_SOURCE_DIR}/shell/gtk)
endif()
