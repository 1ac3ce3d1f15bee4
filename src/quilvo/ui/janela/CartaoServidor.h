#pragma once
// The server card of the overview: connections now, whether something runs
// on the set (the idle measure), whether the server was adopted, and the
// start / open Varkelo / stop controls; the server badge on its corner.
#include "quilvo/ui/componentes/CantoComEtiqueta.h"

#include <QPointer>

class AppState;
class BotaoOndrel;
class ContagemGrande;
class EtiquetaDoServidor;
class PontoVivo;
class Texto;

class CartaoServidor : public CantoComEtiqueta {
    Q_OBJECT
public:
    explicit CartaoServidor(AppState *estado, QWidget *pai = nullptr);

private:
    void atualizar();
    void atualizarEtiqueta();

    QPointer<AppState> m_estado;
    EtiquetaDoServidor *m_observada;
    ContagemGrande *m_conexoes;
    PontoVivo *m_ponto;
    Texto *m_ocioso;
    Texto *m_atraso = nullptr;
    Texto *m_adotado;
    BotaoOndrel *m_iniciar;
    BotaoOndrel *m_abrir;
    BotaoOndrel *m_parar;
};
