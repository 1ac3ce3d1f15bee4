#pragma once
// The glow ring: while something is on air, a ring of light hugs the inside
// edge of the window, fading towards the centre, turning its colours around
// (7 s a turn) and breathing (1.9 s). It never takes a click.
//
// The ring mask is drawn once per size change (a dark ring's only once the
// window has kept its size a moment, or at its first light), softened
// through half the resolution (its strokes blend into one glow) and turned,
// per band along the four edges, into a table of the light each pixel lets
// through and its angle around the centre. A frame (ten a second) only looks each pixel's
// colour up in the conic gradient's table, turned and scaled by the
// breathing, into four band images at the screen's resolution. Each band is
// its own rectangular repaint, so the page under the middle of the window
// is never touched.
//
// While the ring moves, what lies under the bands is kept as a copy: the
// theme's background and the layers handed to `copiarDeBaixo` (the page),
// whose every change is seen (a Qt Quick frame, a show, hide, move or
// resize, a theme change). The bands are then opaque to the widgets below
// (the view's mask is its bands) and one repaint covers all four: a frame
// works its light out at half the resolution, blends it back up as a smooth
// scaling by two would, adds it to the copy and blits the sum, and nothing
// below is painted again. Anything else under a band, a page that draws
// more often than the ring, or a ring at rest (which keeps the whole
// resolution) sends the bands back to adding their light over whatever Qt
// paints below.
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
    // The light of the frame as it is composed now (while the bands paint
    // over their copy, the last one painted, as its whole resolution would
    // show it), the whole view at the screen's resolution (for tests and
    // snapshots).
    QImage quadroAtual();
    // The bands along the edges that hold light, in the view's coordinates.
    QList<QRect> faixas() const;

    // A sibling below the ring (the page host) whose picture the ring may
    // keep under its bands; the Qt Quick views inside it are followed.
    void copiarDeBaixo(QWidget *camada);
    // Whether the bands paint over their copy of what is below, and how many
    // times that copy was taken (for tests and the benchmark).
    bool sobreCopia() const { return sobreCopia_; }
    int copiasDeBaixo() const { return copias_; }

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
    bool eventFilter(QObject *alvo, QEvent *e) override;
    bool event(QEvent *e) override;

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
        // What lies under the band (opaque, the screen's resolution).
        QImage baixo;
        // Where the band starts in the mask's pixels, and the same band at
        // half the resolution (for frames while the ring moves): where it
        // lies in the half-size mask, with a pixel more on each side, its
        // tables and its light.
        int x0 = 0, y0 = 0;
        QRect meio;
        QVector<quint8> alfasMeio;
        QVector<quint16> angulosMeio;
        QImage quadroMeio;
        // A few lines of the sum on their way to the window.
        QImage fatia;
        // Whether it follows the right or the bottom edge.
        bool direita = false, embaixo = false;
    };
    QPoint posicao(const Faixa &f) const;
    // Repaints the bands now (a frame), or schedules it.
    void atualizarFaixas(bool agora);
    void layout();
    // The mask, the bands and the view's mask for the current size.
    void refazerAnel();
    void prepararFaixas(const QImage &anel, const QImage &meio);
    void tique();
    void compor();
    // One frame's light: the colour table (mid cross-fade when needed), the
    // coverage factors with the opacity and breathing in, and the turn.
    struct Luz {
        QVector<quint32> tabela;
        quint32 fator[256];
        quint32 volta = 0;
    };
    Luz luzDeAgora() const;
    // The band's light into `destino`, at the screen's resolution.
    void comporFaixa(const Faixa &f, const Luz &luz, quint32 *destino) const;
    // `n` pixels of light from their coverage and angle.
    static void somarLuz(const Luz &luz, const quint8 *alfas, const quint16 *angulos, quint32 *destino, qsizetype n);
    void pintarSobreCopia(const QRegion &regiao);
    // Whether the bands may paint over a copy of what is below; switches.
    void avaliarCopia(bool procurar = true);
    void copiar(Faixa &f);
    void sujarCopia();
    void seguirCamadas();
    void quadroDaPagina();
    int quadrosNoUltimoSegundo();
    // A widget below appeared, left, moved or was restacked.
    void mudouEmbaixo();
    QRect ondeEsta(const Faixa &f) const;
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

    QPointer<QWidget> paiSeguido_;
    QList<QPointer<QWidget>> camadas_;
    QList<QPointer<QObject>> janelasSeguidas_;
    // A resize while dark: the ring is made again at its first light, or
    // once the window has kept its size for a moment.
    bool anelPendente_ = false;
    QTimer preparo_;
    bool sobreCopia_ = false;
    bool outraPintura_ = false;
    int tiques_ = 0;
    Luz luzPintada_;
    QVector<quint32> linhaMeio_, linhaLarga_;
    bool copiaSuja_ = true;
    int copias_ = 0;
    // The page's frames in the last second: a page that draws more often
    // than the ring is painted below as it comes.
    QList<qint64> quadrosDaPagina_;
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
