# The built-in voice's data: the unit database REDIRER2 (.IND and .DIF) with the rules and the
# exceptions of the phonetic translator, in build/share/hexafala/winara/som/difones.
#
# tools/generate/voice_units lists the units the voice asks for when the real translator and the
# synthesizer (in a dry run) read the hexagram texts, the prompt catalogue and a word list;
# tools/generate/voice_render speaks each unit with espeak-ng inside a carrier word and cuts it
# out where its sounds begin and end, so that the units of a word run on; it writes the database.
# It keeps a copy of the list it rendered and does nothing when the list has not changed, so a
# change to the runtime only costs the (short) listing; a change to the rules, the texts or the
# tools makes the data again.
# espeak-ng was found by prompts.cmake, included before this file.

add_executable(voice_units tools/generate/voice_units.cpp)
target_link_libraries(voice_units PRIVATE hexafala_runtime)
target_compile_options(voice_units PRIVATE -O2)

add_executable(voice_render tools/generate/voice_render.cpp)
target_link_libraries(voice_render PRIVATE PkgConfig::ESPEAKNG)
target_compile_options(voice_render PRIVATE -O2)

set(VOICE_DIR ${HEXAFALA_SHARE}/winara/som/difones)
set(VOICE_RULES ${CMAKE_SOURCE_DIR}/data/voice/regras.rgr)
set(VOICE_EXCEPTIONS ${CMAKE_SOURCE_DIR}/data/voice/portug.exc)
set(VOICE_WORDS ${CMAKE_SOURCE_DIR}/data/voice/palavras.txt)
set(VOICE_CATALOGUE ${CMAKE_SOURCE_DIR}/data/voice/prompts.txt)
file(GLOB VOICE_TEXTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/texts/ICH*.TXT)
set(VOICE_CORPUS --cp1252 ${VOICE_TEXTS} --utf8 ${VOICE_WORDS})
set(VOICE_CORPUS_FILES ${VOICE_TEXTS} ${VOICE_WORDS})
if(EXISTS ${VOICE_CATALOGUE})
  list(APPEND VOICE_CORPUS --catalogue ${VOICE_CATALOGUE})
  list(APPEND VOICE_CORPUS_FILES ${VOICE_CATALOGUE})
endif()
set(VOICE_UNITS ${CMAKE_BINARY_DIR}/voice/units.txt)
# The stamp lives in the data root, so that removing the data root makes the data again.
set(VOICE_STAMP ${VOICE_DIR}/.voice.stamp)

add_custom_command(
  OUTPUT ${VOICE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/voice ${VOICE_DIR}
  COMMAND voice_units inventory --rules=${VOICE_RULES} --exceptions=${VOICE_EXCEPTIONS}
    --out=${VOICE_UNITS} ${VOICE_CORPUS}
  COMMAND voice_render --units=${VOICE_UNITS} --out=${VOICE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VOICE_RULES} ${VOICE_EXCEPTIONS} ${VOICE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${VOICE_STAMP}
  DEPENDS voice_units voice_render ${VOICE_RULES} ${VOICE_EXCEPTIONS} ${VOICE_CORPUS_FILES}
  BYPRODUCTS ${VOICE_UNITS}
  COMMENT "Making the built-in voice's unit database"
  VERBATIM)
add_custom_target(hexafala_voice DEPENDS ${VOICE_STAMP})
add_dependencies(hexafala_data hexafala_voice)

# make voice_coverage: how many of the units the shipped texts ask for the database holds.
add_custom_target(voice_coverage
  COMMAND voice_units coverage --rules=${VOICE_RULES} --exceptions=${VOICE_EXCEPTIONS}
    --database=${VOICE_DIR} --letters=${HEXAFALA_SHARE}/winara/som/letras ${VOICE_CORPUS}
  DEPENDS hexafala_voice
  VERBATIM)

# voice_measure: listen-free figures of the voice on a text at the five speed levels (joins,
# dips before vowel units, stress, syllables per second, hard cuts, spectral distance to
# espeak-ng's words), see tools/measure/voice_measure.cpp.
add_executable(voice_measure tools/measure/voice_measure.cpp)
target_link_libraries(voice_measure PRIVATE hexafala_runtime PkgConfig::ESPEAKNG)
