# `cmake --install` lays out two app folders and their desktop entries:
#
#   <prefix>/lib/quilvo/Quilvo/            quilvo, info.json, recursos/ (Fontes,
#                                          icones, and the carried app folder
#                                          recursos/Varkelo: varkelo, info.json,
#                                          recursos/)
#   <prefix>/bin/quilvo                    link to the executable
#   <prefix>/share/applications/quilvo.desktop, varkelo.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/quilvo.svg, varkelo.svg
#   <prefix>/share/metainfo/app.quilvo.local.metainfo.xml, app.varkelo.shell...
#   <prefix>/share/doc/quilvo/copyright, changelog.gz
#
# CPack makes a Debian package of that layout under /usr. A system install
# never replaces itself (the self-updater stops at "semPermissao"); Varkelo is
# copied from the carried folder into ~/.local/opt (or /opt) on first use.
set(QUILVO_VERSAO "1" CACHE STRING "build number written into the app folders (a whole decimal integer)")
set(QUILVO_NOME "1.0 (${QUILVO_VERSAO})" CACHE STRING "display name of this build")
set(QUILVO_PREFIXO_APP "lib/quilvo" CACHE STRING "where, under the prefix, the app folders go")
set(QUILVO_MANTENEDOR "Equipe Varkelo <quilvo@varkelo.app>" CACHE STRING "maintainer of the Debian package")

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

# What a distribution asks of a package: the copyright file, a changelog, and
# AppStream metadata so software centres list both apps.
string(TIMESTAMP QUILVO_DATA "%Y-%m-%d" UTC)
foreach(componente app.quilvo.local app.varkelo.shell)
  configure_file("${CMAKE_SOURCE_DIR}/recursos/empacotamento/${componente}.metainfo.xml"
                 "${QV_GERADOS}/${componente}.metainfo.xml" @ONLY)
  install(FILES "${QV_GERADOS}/${componente}.metainfo.xml" DESTINATION share/metainfo)
endforeach()
string(TIMESTAMP QV_DATA_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${QV_GERADOS}/changelog"
     "quilvo (${QUILVO_VERSAO}) stable; urgency=medium\n\n  * Quilvo ${QUILVO_NOME}.\n\n"
     " -- ${QUILVO_MANTENEDOR}  ${QV_DATA_RFC2822}\n")
execute_process(COMMAND gzip -9nc "${QV_GERADOS}/changelog" OUTPUT_FILE "${QV_GERADOS}/changelog.gz")
install(FILES "${QV_GERADOS}/changelog.gz" DESTINATION share/doc/quilvo RENAME changelog.gz)
install(FILES "${CMAKE_SOURCE_DIR}/recursos/empacotamento/copyright" DESTINATION share/doc/quilvo)

# A build that trusts the demo key says so whenever it is laid out or packed.
if(QV_COM_CHAVE_DEMO)
  install(CODE [[message(WARNING "Quilvo: this build trusts the DEMO update key (anyone can sign an update for it); "
                                 "configure -DQUILVO_CHAVE_PUBLICA=<release.pub> for a release.")]])
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilvo)
set(CPACK_PACKAGE_VERSION "${QUILVO_VERSAO}")
set(CPACK_PACKAGE_CONTACT "${QUILVO_MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILVO_MANTENEDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "supervisor of a production set's local server, and its web shell")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quilvo lives in the tray: it fetches the set's local server (a Node
program), runs and watches it, and shows the people connected, the
network and the set's projects. Varkelo opens the set's web app in a
window without chrome.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Node runs the server package ("node server.js", what its start script
# says); npm is not needed: Debian's npm pulls in hundreds of packages and
# the server package has no dependencies to install.
# tar and gzip, which the server packages need, are essential packages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs (>= 18)")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Stripped executables (CPack strips them itself for the debug package);
# their symbols in quilvo-dbgsym_<versao>_amd64.ddeb (/usr/lib/debug/.build-id,
# with a GNU debug link in each executable), as Debian ships them.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
include(CPack)
