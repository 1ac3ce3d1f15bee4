#pragma once
// A card with a status badge over its top-right corner, moved 14 points in
// from the right edge and 9 points above the top edge (the card leaves that
// room above itself, so the badge is never clipped).
#include <QWidget>

class EtiquetaDeEstado;

class CantoComEtiqueta : public QWidget {
    Q_OBJECT
public:
    CantoComEtiqueta(QWidget *cartao, EtiquetaDeEstado *etiqueta, QWidget *pai = nullptr);
    EtiquetaDeEstado *etiqueta() const { return m_etiqueta; }
    QWidget *cartao() const { return m_cartao; }

    static constexpr int acima = 9;
    // Room below for a raised card's drop shadow (radius 12, 6 down); the
    // shadow itself is drawn by this wrapper, so nothing cuts it.
    static constexpr int abaixo = 18;
    static constexpr int daDireita = 14;

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void posicionar();
    QWidget *m_cartao;
    EtiquetaDeEstado *m_etiqueta;
};
