#pragma once
// The opening screen: the product's mark with a pulsing glow and one status
// line saying where the page is being opened from, on the theme background.
#include "varkelo/EstadoVarkelo.h"

#include <QPixmap>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QPainter;
struct Tema;

class Abrindo : public QWidget {
    Q_OBJECT
public:
    explicit Abrindo(EstadoVarkelo *estado, QWidget *parent = nullptr);

    // The status line for a state.
    static QString textoDoEstado(const EstadoVarkelo &e);
    QString texto() const;
    // 0: the glow at rest (opacity 0.1, radius 6); 1: lit (0.55, 28).
    qreal luz() const { return luz_; }
    // Freezes the pulse (snapshots).
    void fixarLuz(qreal v);
    bool pulsando() const { return pulso_.isActive(); }
    static constexpr int pulsoMs = 1400;
    static constexpr int quadroDoPulsoMs = 100;

Q_SIGNALS:
    void pintado();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QPixmap sombra(bool acesa, qreal dpr);
    // The mark's frame, and the square its lit glow covers.
    QRectF marca() const;
    QRect areaDaLuz() const;
    void pintarLuz(QPainter &p, qreal dpr);
    void pintarFrente(QPainter &p, const Tema &t);
    void prepararLuz(const QRect &area, qreal dpr);

    QPointer<EstadoVarkelo> estado_;
    // The pulse: 1.4 s each way, eased, drawn 10 times a second (a slow glow
    // needs no more); `luz_` follows the time since it started.
    QTimer pulso_;
    QElapsedTimer desdeOPulso_;
    qreal luz_ = 0;
    bool fixa_ = false;
    QPixmap sombras_[2];
    QString temaDasSombras_;
    // The glow's square without the glows (below) and its mark and status
    // line (above), for the pulse's frames.
    QPixmap fundoDaLuz_, frenteDaLuz_;
    QString chaveDaLuz_;
};
