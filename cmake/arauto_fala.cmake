# arauto-fala: speaks a text with the built-in voice (see tools/arauto_fala.cpp and the README),
# built next to hexafala so that it finds the same data root.
add_executable(arauto-fala tools/arauto_fala.cpp)
target_link_libraries(arauto-fala PRIVATE hexafala_app hexafala_runtime)
add_dependencies(arauto-fala hexafala_data)
# The speed benchmark runs arauto-fala as a user would.
if(TARGET bench_diphone_speed)
  add_dependencies(bench_diphone_speed arauto-fala)
endif()
