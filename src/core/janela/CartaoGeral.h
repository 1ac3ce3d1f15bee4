#pragma once
// The cards of the overview and the list each profile shows, in order.
#include "core/janela/Secoes.h"

#include <QList>

enum class CartaoGeral { servidor, sessoes, link, rede, versao, projetos, pessoas, diario };

namespace CartoesGerais {
inline QList<CartaoGeral> doPerfil(Perfil p)
{
    using C = CartaoGeral;
    switch (p) {
    case Perfil::gestao: return {C::servidor, C::projetos, C::pessoas, C::sessoes};
    case Perfil::tecnico: return {C::servidor, C::rede, C::versao, C::diario, C::link};
    case Perfil::set: break;
    }
    return {C::servidor, C::sessoes, C::link, C::rede};
}
} // namespace CartoesGerais
