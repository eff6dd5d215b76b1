# The accessibility bench runs the bus client of the tests, from the source folder.
if(TARGET bench_atspi)
  target_compile_definitions(bench_atspi PRIVATE HEXAFALA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
