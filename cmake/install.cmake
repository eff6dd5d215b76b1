# Install rules (cmake --install, DESTDIR honoured): the programs in bin/, the loadable modules in
# lib/hexafala/ (where an installed program looks for them: ../lib/hexafala beside itself), the
# data root in share/hexafala/ (found as ../share/hexafala), the manual pages in English and
# Portuguese, the desktop entry, its icon and the AppStream metainfo. Nothing installed names a
# folder of the build machine.
install(TARGETS hexafala hexafala-leitor hexafala-config arauto-fala RUNTIME DESTINATION bin)
install(TARGETS hexafala_sdl hexafala_espeak hexafala_speechd hexafala_brlapi
  LIBRARY DESTINATION lib/hexafala)
# The build's data root, but for its hidden files (the stamps and lists that say what the voice
# data was made from).
install(DIRECTORY ${HEXAFALA_SHARE}/ DESTINATION share/hexafala
  PATTERN ".*" EXCLUDE)
foreach(page hexafala hexafala-leitor hexafala-config arauto-fala)
  install(FILES dist/man/${page}.1 DESTINATION share/man/man1)
  install(FILES dist/man/pt_BR/${page}.1 DESTINATION share/man/pt_BR/man1)
endforeach()
install(FILES dist/org.hexafala.hexafala.desktop DESTINATION share/applications)
install(FILES dist/hexafala.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES dist/org.hexafala.hexafala.metainfo.xml DESTINATION share/metainfo)
