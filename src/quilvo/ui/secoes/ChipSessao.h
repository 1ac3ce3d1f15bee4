#pragma once
// One session as a small capsule: the person's element tile (or initials in
// a circle), the initials over the short project name, and a dot in the
// colour of the network. Painted by a static function so a whole flow of
// chips (FluxoDeChips) draws without one widget per session.
#include "ondrel/Componente.h"
#include "core/rede/Modelos.h"

class ChipSessao : public ComponenteOndrel {
    Q_OBJECT
public:
    explicit ChipSessao(const SessaoPresenca &sessao, QWidget *pai = nullptr);
    const SessaoPresenca &sessao() const { return m_sessao; }
    void setSessao(const SessaoPresenca &s);

    // The chip's tooltip: initials and project as plain text (escaped, each
    // isolated, cut to a name's length).
    static QString dica(const SessaoPresenca &s);
    // Static form of the view's short project name (the rule lives in the core).
    static QString abreviar(const std::optional<QString> &projeto);

    // The chip's ideal size and its painting at `origem` (top-left).
    static QSizeF tamanho(const SessaoPresenca &s);
    // `fundos`: the colours under the chip (Contraste::fundosSob), which its
    // texts must read on; the page when empty.
    static void pintar(QPainter &p, const QPointF &origem, const Tema &t, const SessaoPresenca &s,
                       const QList<QColor> &fundos = {});
    // The same, from a cached picture of the chip (per session, theme and
    // pixel ratio): repainting a flow of chips is then a row of blits.
    static void pintarDoCache(QPainter &p, const QPointF &origem, const Tema &t, const SessaoPresenca &s, qreal dpr,
                              const QList<QColor> &fundos = {});

    static constexpr qreal lado = 26; // the face
    static constexpr qreal entre = 6; // between face, text and dot
    static constexpr qreal margemAlto = 3, margemBaixo = 3, margemEsquerda = 3, margemDireita = 9;
    static constexpr qreal ponto = 5;
    // Initials longer than this are cut with an ellipsis.
    static constexpr qreal larguraMaximaDoTexto = 120;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    SessaoPresenca m_sessao;
};
