#pragma once
// Where Quilvo's own update stands, in one line per stage, with the action
// that makes sense now. The complete form (overview's version card) adds the
// installed version and "Procurar atualização" and also speaks in the quiet
// stages; the short form (tray panel) only speaks when something needs
// attention and is hidden otherwise.
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/atualizacao/AtualizadorApp.h"
#include "quilvo/ui/componentes/Texto.h"

class AppState;
class BotaoOndrel;

class LinhaAtualizacao : public QWidget {
    Q_OBJECT
public:
    LinhaAtualizacao(AppState *estado, bool completa, QWidget *pai = nullptr);

    // The line shown for a stage, and its colour; none when this form stays
    // silent.
    struct Linha {
        QString texto;
        PapelDeCor cor;
    };
    static std::optional<Linha> linhaDaEtapa(const Etapa &etapa, const std::optional<PorVir> &porVir,
                                             const std::optional<QDateTime> &ultimaVerificacao, bool completa,
                                             bool peloSistema = false);
    static QString textoEmDia(const std::optional<QDateTime> &ultimaVerificacao);
    // The complete form's note on a build that trusts the demo key.
    static QString textoChaveDemo();
    // "Procurar atualização" is usable except while checking, downloading or
    // installing.
    static bool podeProcurar(Etapa::Caso c);

    bool completa() const { return m_completa; }

private:
    void atualizar();

    QPointer<AppState> m_estado;
    bool m_completa;
    Texto *m_titulo = nullptr;
    BotaoOndrel *m_procurar = nullptr;
    Texto *m_texto = nullptr;
    BotaoOndrel *m_atualizarAgora = nullptr;
    BotaoOndrel *m_abrirInstalador = nullptr;
};
