# The main window, its settings, diary and login screen, the profile
# selector and the update row (offscreen), against the stand-in server.
qv_teste(NAME tst_janela SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_janela.cpp LIBS quilvo_ui TIMEOUT 240)
