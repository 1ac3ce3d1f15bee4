#pragma once
// A big number followed by its words, both on one text baseline
// ("12 conexões agora", "4 ativos · 1 arquivados").
#include "Componente.h"

class ContagemGrande : public ComponenteOndrel {
    Q_OBJECT
public:
    ContagemGrande(const QFont &fonteDoNumero, const QFont &fonteDasPalavras, qreal entre, QWidget *pai = nullptr);
    void definir(qint64 numero, const QString &palavras);
    qint64 numero() const { return m_numero; }
    QString palavras() const { return m_palavras; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont m_fonteNumero, m_fontePalavras;
    qreal m_entre;
    qint64 m_numero = 0;
    QString m_palavras;
};
