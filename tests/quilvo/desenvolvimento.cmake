# The Desenvolvimento section (the remote panel) offscreen against the panel stand-in.
qv_teste(NAME tst_secao_desenvolvimento SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_secao_desenvolvimento.cpp LIBS quilvo_ui TIMEOUT 180)
# The full panel window: Varkelo's helper mode with the real engine on an X
# server of its own, opened by Quilvo's core (which never links the engine).
if(TARGET varkelo)
  qv_teste(NAME tst_janela_do_painel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_janela_do_painel.cpp LIBS quilvo_core
    ENV "QTWEBENGINE_DISABLE_SANDBOX=1" "QT_QUICK_BACKEND=software" TIMEOUT 240 TELA)
  target_compile_definitions(tst_janela_do_painel PRIVATE QV_VARKELO="$<TARGET_FILE:varkelo>")
  add_dependencies(tst_janela_do_painel varkelo)
endif()
