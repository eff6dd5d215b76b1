# The phonetic translator's fuzz targets compile the translator themselves, so that libFuzzer
# sees its coverage (the runtime library is built without the fuzzer's instrumentation). The
# library's copy is then never pulled in: nothing else these targets use refers to it.
if(HEXAFALA_FUZZ)
  foreach(target fuzz_rules fuzz_exceptions)
    if(TARGET ${target})
      target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/speech/translator.cpp)
    endif()
  endforeach()
endif()
