#pragma once
// The "Desenvolvimento" section: the compact face of the remote Painel. It
// enters the panel on its own (each time it is shown while outside), shows
// who it entered as, the pieces' versions and what the AI does now, and for
// `admin` the pending items, the AI conversation and the live terminal; the
// full dashboard opens in the panel window. All data and operations are
// PainelRemoto's; leaving the section keeps the session and feeds running.
// Each card is its own widget (secoes/desenvolvimento/); the section composes
// them and decides which show.
#include "quilvo/ui/componentes/TextoDeFora.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class JanelaDoPainel;
class PainelRemoto;
namespace Desenvolvimento {
class CartaoDaConversa;
class CartaoDoTerminal;
} // namespace Desenvolvimento

class SecaoDesenvolvimento : public QWidget {
    Q_OBJECT
public:
    explicit SecaoDesenvolvimento(AppState *estado, PainelRemoto *painel = nullptr, JanelaDoPainel *janela = nullptr,
                                  QWidget *pai = nullptr);

    // A message text as shown: its inline Markdown (emphasis, code, links),
    // whitespace and line breaks kept, as rich text of our own that loads
    // nothing (TextoDeFora::comMarcas); the text as it is (plain) when it
    // cannot be read as Markdown.
    using Marcado = TextoDeFora::Marcado;
    static Marcado comMarcas(const QString &texto);
    // "pedido", "ideia", "correção", "pergunta", else "nota".
    static QString rotuloDoTipo(const QString &tipo);
    static QString subtitulo();

    // The question being typed.
    QString pergunta() const;
    void setPergunta(const QString &p);
    // Sends the typed question (Return in the field, or "Perguntar").
    void mandar();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void entrarAutomatico();
    void entrar();
    void abrirJanela(const std::optional<QString> &j);
    QWidget *cartaoSoLeitura();
    void atualizarCartoes();

    QPointer<AppState> m_estado;
    QPointer<PainelRemoto> m_painel;
    QPointer<JanelaDoPainel> m_janela;

    // The cards on their surfaces, in the order they are made.
    QWidget *m_entrada = nullptr;
    QWidget *m_estadoCartao = nullptr;
    QWidget *m_soLeitura = nullptr;
    QWidget *m_pendencias = nullptr;
    QWidget *m_conversa = nullptr;
    QWidget *m_terminal = nullptr;
    Desenvolvimento::CartaoDaConversa *m_conversaCorpo = nullptr;
    Desenvolvimento::CartaoDoTerminal *m_terminalCorpo = nullptr;
};
