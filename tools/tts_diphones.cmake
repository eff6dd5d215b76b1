# Writes the diphone list of the text-to-speech front end (one "first second" pair a line) from
# the listing of diphones that the br4 voice package ships in its documentation.
#   cmake -DLISTING=<listing> -DOUTPUT=<portug.dfn> -P tts_diphones.cmake
# Without the listing (the voice is not installed) the list is written empty.
set(pairs "; diphones of the br4 voice, made at build time from its own listing\n")
if(EXISTS "${LISTING}")
  file(STRINGS "${LISTING}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z2@_]+)\t([A-Za-z2@_]+)")
      string(APPEND pairs "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
    endif()
  endforeach()
endif()
file(WRITE "${OUTPUT}.tmp" "${pairs}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
