# The window test stands a named application on the accessibility bus with the window's module.
if(HEXAFALA_TESTS)
  add_executable(atspi_named_app ${CMAKE_SOURCE_DIR}/tests/apps/atspi_named_app.cpp)
  target_link_libraries(atspi_named_app PRIVATE hexafala_app)
  add_dependencies(hexafala_tests atspi_named_app)
endif()
