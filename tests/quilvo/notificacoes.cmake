# Notifications about the set: the real supervision with the stand-in server
# as its child, and a notification server of the test's own on a private
# session bus.
qv_teste(NAME tst_notificacoes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_notificacoes.cpp LIBS quilvo_ui SESSAO TIMEOUT 240)
