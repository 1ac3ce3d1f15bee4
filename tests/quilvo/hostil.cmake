# Text from elsewhere, hostile: every section and the tray panel over the
# stand-ins serving the hostile table (tests/comum/TextosHostis).
qv_teste(NAME tst_texto_hostil SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_texto_hostil.cpp LIBS quilvo_ui TIMEOUT 300)
