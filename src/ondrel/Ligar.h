#pragma once
// Binds a view to one change signal: calls `atualizar` once now and again on
// every emission, for as long as `contexto` lives.
#include <QObject>

template <class Emissor, class Sinal, class Funcao>
QMetaObject::Connection ligar(const Emissor *emissor, Sinal sinal, const QObject *contexto, Funcao atualizar)
{
    atualizar();
    return QObject::connect(emissor, sinal, contexto, atualizar);
}
