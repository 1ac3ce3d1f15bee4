# `cmake --install` lays out two app folders and their desktop entries:
#
#   <prefix>/lib/quilvo/Quilvo/            quilvo, info.json, recursos/ (Fontes,
#                                          icones, and the carried app folder
#                                          recursos/Varkelo: varkelo, info.json,
#                                          recursos/)
#   <prefix>/bin/quilvo                    link to the executable
#   <prefix>/share/applications/quilvo.desktop, varkelo.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/quilvo.svg, varkelo.svg
#
# CPack makes a Debian package of that layout under /usr. A system install
# never replaces itself (the self-updater stops at "semPermissao"); Varkelo is
# copied from the carried folder into ~/.local/opt (or /opt) on first use.
set(QUILVO_VERSAO "1" CACHE STRING "build number written into the app folders (a whole decimal integer)")
set(QUILVO_NOME "1.0 (${QUILVO_VERSAO})" CACHE STRING "display name of this build")
set(QUILVO_PREFIXO_APP "lib/quilvo" CACHE STRING "where, under the prefix, the app folders go")

set(QV_APP "${QUILVO_PREFIXO_APP}/Quilvo")
set(QV_VARKELO "${QV_APP}/recursos/Varkelo")
set(QV_GERADOS "${CMAKE_BINARY_DIR}/instalacao")

function(qv_info arquivo identificador executavel)
  file(WRITE "${arquivo}" "{\n  \"versao\": \"${QUILVO_VERSAO}\",\n  \"nome\": \"${QUILVO_NOME}\",\n"
       "  \"identificador\": \"${identificador}\",\n  \"executavel\": \"${executavel}\"\n}\n")
endfunction()
qv_info("${QV_GERADOS}/quilvo/info.json" "app.quilvo.local" "quilvo")
qv_info("${QV_GERADOS}/varkelo/info.json" "app.varkelo.shell" "varkelo")

# Desktop entries name the executables where they end up: written at install
# time, when the prefix (also CPack's /usr) is known.
install(CODE [[
  function(qv_atalho nome comentario executavel icone)
    file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${icone}.desktop"
         "[Desktop Entry]\nType=Application\nName=${nome}\nComment=${comentario}\n"
         "Exec=\"${executavel}\"\nIcon=${icone}\nCategories=AudioVideo;Video;\nStartupWMClass=${icone}\n")
  endfunction()
  qv_atalho("Quilvo" "Cuida do servidor local do set" "${CMAKE_INSTALL_PREFIX}/bin/quilvo" "quilvo")
  qv_atalho("Varkelo" "O app web do set, sem moldura"
            "${CMAKE_INSTALL_PREFIX}/lib/quilvo/Quilvo/recursos/Varkelo/varkelo" "varkelo")
]])
file(CREATE_LINK "../${QV_APP}/quilvo" "${QV_GERADOS}/quilvo-link" SYMBOLIC)

install(TARGETS quilvo RUNTIME DESTINATION "${QV_APP}")
install(FILES "${QV_GERADOS}/quilvo/info.json" DESTINATION "${QV_APP}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/recursos/Fontes" "${CMAKE_SOURCE_DIR}/recursos/icones"
        DESTINATION "${QV_APP}/recursos")
# The Node runtime and the server seed travel along when the tree has them.
foreach(opcional runtime servidor)
  if(EXISTS "${CMAKE_SOURCE_DIR}/recursos/${opcional}")
    install(DIRECTORY "${CMAKE_SOURCE_DIR}/recursos/${opcional}" DESTINATION "${QV_APP}/recursos" USE_SOURCE_PERMISSIONS)
  endif()
endforeach()
if(TARGET varkelo)
  install(TARGETS varkelo RUNTIME DESTINATION "${QV_VARKELO}")
  install(FILES "${QV_GERADOS}/varkelo/info.json" DESTINATION "${QV_VARKELO}")
  install(DIRECTORY "${CMAKE_SOURCE_DIR}/recursos/Fontes" DESTINATION "${QV_VARKELO}/recursos")
  install(FILES "${CMAKE_SOURCE_DIR}/recursos/icones/varkelo.svg" DESTINATION "${QV_VARKELO}/recursos")
endif()
install(FILES "${QV_GERADOS}/quilvo-link" DESTINATION bin RENAME quilvo)
install(FILES "${CMAKE_SOURCE_DIR}/recursos/icones/quilvo.svg" "${CMAKE_SOURCE_DIR}/recursos/icones/varkelo.svg"
        DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilvo)
set(CPACK_PACKAGE_VERSION "${QUILVO_VERSAO}")
set(CPACK_PACKAGE_CONTACT "Quilvo <quilvo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quilvo (supervisor of the set's local server) and Varkelo (web shell)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs, tar, gzip")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
include(CPack)
