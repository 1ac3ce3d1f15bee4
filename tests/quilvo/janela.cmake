# The main window, its settings, diary and login screen, the profile
# selector and the update row (offscreen), against the stand-in server.
qv_teste(NAME tst_janela SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_janela.cpp LIBS quilvo_ui TIMEOUT 240)
# The window holding up: painted when scrolled, no scroll past the content,
# texts whole, readable in every theme, every control by keyboard.
qv_teste(NAME tst_janela_firme SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_janela_firme.cpp LIBS quilvo_ui TIMEOUT 240)
