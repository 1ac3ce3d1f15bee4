# The overview, the server card, the sessions section and the direct link:
# their headless rules and their views.
qv_teste(NAME tst_regras_secoes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_regras_secoes.cpp LIBS quilvo_core TIMEOUT 180)
qv_teste(NAME tst_modelo_sessoes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_modelo_sessoes.cpp LIBS quilvo_core TIMEOUT 180)
qv_teste(NAME tst_secoes_visuais SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_secoes_visuais.cpp LIBS quilvo_ui TIMEOUT 180)
