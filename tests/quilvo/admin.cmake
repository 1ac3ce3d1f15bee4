# Administration and the set's network: projects, producers and núcleos,
# token issuing, meeting point and latency; headless rules and their views.
qv_teste(NAME tst_admin_regras SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_admin_regras.cpp LIBS quilvo_core TIMEOUT 180)
qv_teste(NAME tst_admin_visual SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_admin_visual.cpp LIBS quilvo_ui galeria_lib TIMEOUT 180)
