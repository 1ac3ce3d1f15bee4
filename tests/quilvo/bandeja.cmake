# The tray: the floating panel and its content per profile, the icon's image
# (offscreen, against the stand-in server).
qv_teste(NAME tst_bandeja SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_bandeja.cpp LIBS quilvo_ui TIMEOUT 240)

# The tray icon under Xvfb with a real tray host, each on a session bus of
# its own: trayer (XEmbed) clicked by xdotool, and a StatusNotifierWatcher of
# the tests calling Activate and ContextMenu.
qv_teste(NAME tst_bandeja_xembed SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_bandeja_tela.cpp LIBS quilvo_ui TELA TIMEOUT 180)
add_executable(vigia_sni ${CMAKE_CURRENT_SOURCE_DIR}/vigia_sni.cpp)
target_link_libraries(vigia_sni PRIVATE Qt6::Core Qt6::DBus)
qv_teste(NAME tst_bandeja_sni SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_bandeja_tela.cpp LIBS quilvo_ui Qt6::DBus TELA TIMEOUT 180)
target_compile_definitions(tst_bandeja_sni PRIVATE QV_MODO_SNI QV_VIGIA="$<TARGET_FILE:vigia_sni>")
add_dependencies(tst_bandeja_sni vigia_sni)

# No tray host at all: the real Quilvo opens its main window and says, once,
# how to get the icon.
if(TARGET quilvo)
  qv_teste(NAME tst_sem_bandeja SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_sem_bandeja.cpp LIBS quilvo_ui TELA SESSAO TIMEOUT 180)
  target_compile_definitions(tst_sem_bandeja PRIVATE QV_QUILVO="$<TARGET_FILE:quilvo>")
  add_dependencies(tst_sem_bandeja quilvo)
endif()
