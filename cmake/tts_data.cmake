# The text-to-speech front end's diphone list (portug.dfn), made from the br4 voice's own listing
# of its diphones and written into the data root of the build next to the other front-end files
# (data/root/winara/brisatts). The voice itself is used only by running the mbrola program.
set(TTS_DIPHONE_LISTING /usr/share/doc/mbrola-br4/examples/diphones_complete_listing.txt)
set(TTS_DIPHONE_LIST ${HEXAFALA_SHARE}/winara/brisatts/portug.dfn)
set(tts_listing_dep)
if(EXISTS ${TTS_DIPHONE_LISTING})
  set(tts_listing_dep ${TTS_DIPHONE_LISTING})
endif()
add_custom_command(
  OUTPUT ${TTS_DIPHONE_LIST}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HEXAFALA_SHARE}/winara/brisatts
  COMMAND ${CMAKE_COMMAND} -DLISTING=${TTS_DIPHONE_LISTING} -DOUTPUT=${TTS_DIPHONE_LIST}
    -P ${CMAKE_SOURCE_DIR}/tools/tts_diphones.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/tts_diphones.cmake ${tts_listing_dep}
  COMMENT "Listing the diphones of the br4 voice"
  VERBATIM)
add_custom_target(hexafala_tts_diphones DEPENDS ${TTS_DIPHONE_LIST})
add_dependencies(hexafala_data hexafala_tts_diphones)
