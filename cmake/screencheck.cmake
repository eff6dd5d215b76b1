# The screenshot checker used by the window test under Xvfb (tests/scripts/xvfb_window.sh):
# reads an X window dump, finds the console's cell grid and compares cells with the expected
# text and colours, rendering the expected glyphs with the same font through SDL_ttf.
if(HEXAFALA_TESTS)
  add_executable(screencheck tests/tools/screencheck.cpp)
  target_link_libraries(screencheck PRIVATE PkgConfig::SDL2 PkgConfig::SDL2TTF)
endif()
