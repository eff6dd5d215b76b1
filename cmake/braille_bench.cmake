# The braille benchmark plays the display through the same fake display as the tests.
if(TARGET bench_braille)
  target_sources(bench_braille PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/fake_braille_display.cpp)
  # The daemon's own share of a key's way is measured with a bare client of its library.
  target_link_libraries(bench_braille PRIVATE ${BRLAPI_LIBRARY})
endif()
