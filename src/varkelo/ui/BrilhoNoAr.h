#pragma once
// The glow ring: while something is on air, a ring of light hugs the inside
// edge of the window, fading towards the centre, turning its colours around
// (7 s a turn) and breathing (1.9 s). It never takes a click.
//
// The ring mask is drawn once per size change, softened through half the
// resolution (its strokes blend into one glow) and turned, per band along
// the four edges, into a table of the light each pixel lets through and its
// angle around the centre. A frame (ten a second) only looks each pixel's
// colour up in the conic gradient's table, turned and scaled by the
// breathing, into four band images at the screen's resolution, and adds
// them to what is below, band by band: each band is its own rectangular
// repaint, so the page under the middle of the window is never touched and
// the bands below are drawn by the painter's plain blits.
#include "varkelo/EstadoVarkelo.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

struct Tema;

class VistaBrilho : public QWidget {
    Q_OBJECT
public:
    explicit VistaBrilho(QWidget *parent = nullptr);

    void configurar(const QList<QColor> &cores, bool aceso, bool mover);

    // The ring mask for a size in points at scale `escala`; null when
    // either side is empty.
    static QImage desenharAnel(QSizeF tamanho, qreal escala);

    bool aceso() const { return aceso_; }
    bool girando() const { return girando_; }
    // True while any timer-driven change is running (turning, breathing,
    // fading, colour cross-fade).
    bool animando() const { return quadro_.isActive(); }
    qreal opacidadeAtual() const;
    QSize tamanhoDoAnel() const { return tamanhoDoAnel_; }
    int desenhosDoAnel() const { return desenhosDoAnel_; }
    QList<QColor> cores() const { return coresAlvo_; }
    // The frame as it is composed now, the whole view at the screen's
    // resolution (for tests and snapshots).
    QImage quadroAtual();
    // The bands along the edges that hold light, in the view's coordinates.
    QList<QRect> faixas() const;

    static constexpr int giroMs = 7000;
    static constexpr int respiroMs = 1900;
    static constexpr int fadeMs = 900;
    static constexpr int coresMs = 600;
    static constexpr int intervaloMs = 100; // 10 frames a second: a slow glow needs no more
    // How deep the light reaches from each edge, in points.
    static constexpr int profundidade = 94;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    // One band: where it sits (points), its pixels (the screen's), what the
    // mask lets through there and the angle of each pixel (0..1023 from the
    // top, clockwise), and the band's frame.
    struct Faixa {
        QRect onde;
        QSize pixels;
        QVector<quint8> alfas;
        QVector<quint16> angulos;
        QImage quadro;
        // Whether it follows the right or the bottom edge.
        bool direita = false, embaixo = false;
    };
    QPoint posicao(const Faixa &f) const;
    // Repaints the bands now (a frame), or schedules it.
    void atualizarFaixas(bool agora);
    void layout();
    void prepararFaixas(const QImage &anel);
    void tique();
    void compor();
    void montarTabela(const QList<QColor> &cores, QVector<quint32> &tabela) const;
    qreal agoraMs() const { return qreal(relogio_.nsecsElapsed()) / 1e6; }

    QSize tamanhoDoAnel_;
    int desenhosDoAnel_ = 0;
    qreal escala_ = 1;
    QList<Faixa> faixas_;
    bool sujo_ = true;

    QList<QColor> coresAlvo_, coresAntes_;
    QVector<quint32> tabela_, tabelaAntes_;
    qreal inicioCores_ = -1e9;

    bool aceso_ = false;
    bool mover_ = false;
    bool girando_ = false;
    qreal inicioGiro_ = 0;
    qreal fadeDe_ = 0, fadePara_ = 0, inicioFade_ = -1e9;

    QElapsedTimer relogio_;
    QTimer quadro_;
};

// Turns the on-air flags and the theme into the ring's colours and switches.
class BrilhoNoAr : public QObject {
    Q_OBJECT
public:
    BrilhoNoAr(EstadoVarkelo *estado, VistaBrilho *vista);
    static QList<QColor> cores(const NoAr &n, const Tema &t);
    void atualizar();

private:
    QPointer<EstadoVarkelo> estado_;
    QPointer<VistaBrilho> vista_;
};
