# Protected token mode against a locked gnome-keyring whose password prompt
# (gcr's prompter) the test answers or cancels with xdotool: its own X server
# and its own D-Bus session, so locking the keyring touches no other test.
qv_teste(NAME tst_chaveiro_trancado SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chaveiro_trancado.cpp LIBS quilvo_ui
         TIMEOUT 240 TELA SESSAO)
