# The tray: the floating panel and its content per profile, the icon's image
# (offscreen, against the stand-in server).
qv_teste(NAME tst_bolso SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_bolso.cpp LIBS quilvo_ui TIMEOUT 240)
