#pragma once
// A big number followed by its words, both on one text baseline
// ("12 conexões agora", "4 ativos · 1 arquivados").
#include "ondrel/Componente.h"
#include "ondrel/Movimento.h"

#include <optional>

class ContagemGrande : public ComponenteOndrel {
    Q_OBJECT
public:
    ContagemGrande(const QFont &fonteDoNumero, const QFont &fonteDasPalavras, qreal entre, QWidget *pai = nullptr);
    void definir(qint64 numero, const QString &palavras);
    // A new number counts over from the shown one along this spring (not
    // under reduced motion, nor while hidden).
    void setContagemAnimada(Mola mola);
    qint64 numero() const { return m_numero; }
    // The number on screen now (differs from `numero` while counting).
    qint64 numeroMostrado() const { return m_mostrado; }
    QString palavras() const { return m_palavras; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont m_fonteNumero, m_fontePalavras;
    qreal m_entre;
    qint64 m_numero = 0;
    qint64 m_mostrado = 0;
    // Width kept for the number while it counts, so the words do not jump.
    qreal m_larguraDoNumero = 0;
    AnimacaoMola *m_contagem = nullptr;
    void medirNumero();
    QString m_palavras;
};
