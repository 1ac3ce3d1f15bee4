# The Desenvolvimento section (the remote panel) offscreen against the panel stand-in.
qv_teste(NAME tst_secao_desenvolvimento SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_secao_desenvolvimento.cpp LIBS quilvo_ui TIMEOUT 180)
