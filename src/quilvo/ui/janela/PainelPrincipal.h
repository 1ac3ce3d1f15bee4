#pragma once
// Quilvo's main window: the sidebar of sections in four groups under the
// brand header, and the chosen section's content, which fades in with a
// 6-point slide (no slide under reduced motion). While nobody is logged in
// (outside workbench mode) the content is the first-login screen; after a
// token is entered there it stays until the token's scope has loaded, so a
// refused token can be corrected at once.
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/janela/Secoes.h"

class AnimacaoMola;
class AppState;
class ItemDaBarra;
class QHBoxLayout;
class VeuDeEntrada;
class QScrollArea;
class QVBoxLayout;

class PainelPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit PainelPrincipal(AppState *estado, QWidget *pai = nullptr);

    static QString tituloDaSecao(SecaoPainel s);
    static const QList<SecaoPainel> &todasAsSecoes();
    // The view of a section; nullptr while that section has none yet (it
    // then shows nothing). One line per section.
    static QWidget *criarSecao(SecaoPainel s, AppState *estado);
    // The "Gestão" group shows only for a loaded scope that administers.
    static bool mostraGestao(const std::optional<bool> &escopoCarregadoAdministra);

    // What shows now: the section's content widget (nullptr when empty) and
    // whether the first-login screen replaces the sections.
    QWidget *conteudoAtual() const { return m_conteudo; }
    std::optional<SecaoPainel> secaoMostrada() const { return m_secaoMostrada; }
    bool mostrandoLogin() const { return m_mostrandoLogin; }
    bool grupoGestaoVisivel() const;
    QScrollArea *rolagem() const { return m_rolagem; }
    // Ends any entrance and theme crossfade at once (previews and benchmarks).
    void concluirEntrada();
    // The entrance of the current content: 0 when it starts, 1 when done;
    // and how far down it is drawn now (6 points at the start, 0 with
    // reduced motion).
    qreal progressoDaEntrada() const { return m_progresso; }
    qreal deslizeAtual() const { return m_deslize; }
    static constexpr qreal deslizeDeEntrada = 6;
    // Room kept around a raised surface for its shadow (radius 12, 6 down).
    static constexpr int recuoDaSombra = 20;

    static constexpr int larguraMinima = 860;
    static constexpr int alturaMinima = 580;
    static constexpr int larguraPadrao = 1040;
    static constexpr int alturaPadrao = 700;

    // The sidebar follows the window: 210 at the default width, never
    // below 190 nor above 260.
    static int larguraDaBarra(int larguraDaJanela);
    static constexpr int barraMinima = 190, barraIdeal = 210, barraMaxima = 260;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *montarBarra();
    void mostrar();
    void selecionar(SecaoPainel s);
    void aplicarEntrada(qreal progresso);
    void trocarTema();

    QPointer<AppState> m_estado;
    QHash<int, ItemDaBarra *> m_itens;
    QWidget *m_barra = nullptr;
    QWidget *m_grupoGestao = nullptr;
    QScrollArea *m_rolagem = nullptr;
    QWidget *m_palco = nullptr;
    QVBoxLayout *m_palcoLayout = nullptr;
    QWidget *m_moldura = nullptr;
    QWidget *m_conteudo = nullptr;
    std::optional<SecaoPainel> m_secaoMostrada;
    bool m_mostrandoLogin = false;
    // A token was just entered here: the login screen stays, showing how the
    // first contact goes, until the token's scope loads.
    bool m_esperandoEscopo = false;
    QHBoxLayout *m_molduraLayout = nullptr;
    AnimacaoMola *m_entrada = nullptr;
    QPointer<QWidget> m_fotoDoTema;
    VeuDeEntrada *m_veu = nullptr;
    qreal m_progresso = 1;
    qreal m_deslize = 0;
    qreal m_deslizeInicial = 0;
};
