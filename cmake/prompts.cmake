# The recorded voice data: the prompts of data/voice/prompts.txt, the character sounds of
# data/voice/characters.txt and the number words, spoken by espeak-ng through
# tools/generate/promptgen, and the computed dialling tones. They are written into the data root
# of the build (build/share/hexafala/winara/som/letras and .../hexafala, each with its "rapido"
# sub-folder) and made again only when the generator or one of the two lists changes.
pkg_check_modules(ESPEAKNG REQUIRED IMPORTED_TARGET espeak-ng)
find_package(Threads REQUIRED)

add_executable(promptgen tools/generate/promptgen.cpp)
target_link_libraries(promptgen PRIVATE PkgConfig::ESPEAKNG Threads::Threads)
# A build tool: optimised in every build type, so that a debug build does not wait on it.
target_compile_options(promptgen PRIVATE -O2)

set(PROMPTGEN_INPUTS
  ${CMAKE_SOURCE_DIR}/data/voice/prompts.txt
  ${CMAKE_SOURCE_DIR}/data/voice/characters.txt)
# The stamp lives in the data root, so that removing the data root makes the data again.
set(PROMPTGEN_STAMP ${HEXAFALA_SHARE}/winara/som/.promptgen.stamp)

add_custom_command(
  OUTPUT ${PROMPTGEN_STAMP}
  COMMAND promptgen
    --prompts=${CMAKE_SOURCE_DIR}/data/voice/prompts.txt
    --characters=${CMAKE_SOURCE_DIR}/data/voice/characters.txt
    --root=${HEXAFALA_SHARE}
  COMMAND ${CMAKE_COMMAND} -E touch ${PROMPTGEN_STAMP}
  DEPENDS promptgen ${PROMPTGEN_INPUTS}
  COMMENT "Speaking the recorded prompts, character sounds and number words"
  VERBATIM)
add_custom_target(hexafala_prompts DEPENDS ${PROMPTGEN_STAMP})
add_dependencies(hexafala_data hexafala_prompts)

# The voice data tests run the generator themselves to check that it is deterministic.
if(TARGET hexafala_tests)
  target_compile_definitions(hexafala_tests PRIVATE HEXAFALA_PROMPTGEN="$<TARGET_FILE:promptgen>")
  add_dependencies(hexafala_tests promptgen)
endif()
