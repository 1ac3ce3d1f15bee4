#pragma once
// The overview section ("Visão geral"): a title with what the token reaches,
// the profile selector and its description, and the profile's cards in a
// grid. A profile change rebuilds the grid and the cards enter one after
// another. Reads AppState only; the cards' buttons change the section.
#include "core/janela/CartaoGeral.h"

#include <QPointer>
#include <QWidget>

class AppState;
class GradeAdaptativa;
class Texto;
class TituloDeSecao;

class VisaoGeral : public QWidget {
    Q_OBJECT
public:
    explicit VisaoGeral(AppState *estado, QWidget *pai = nullptr);

    // The cards shown now, in order.
    const QList<QWidget *> &cartoes() const { return m_cartoes; }
    // The view of one card.
    QWidget *cartao(CartaoGeral c);
    // The header row shared by the cards: caption, and a small button that
    // opens `destino` when both a label and a section are given.
    QWidget *cabecalho(const QString &titulo, const std::optional<QString> &acao = std::nullopt,
                       std::optional<SecaoPainel> destino = std::nullopt);

private:
    void montarGrade();
    QWidget *cartaoSessoes();
    QWidget *cartaoRede();
    QWidget *cartaoProjetos();
    QWidget *cartaoPessoas();
    QWidget *cartaoDiario();
    QWidget *cartaoVersao();

    QPointer<AppState> m_estado;
    TituloDeSecao *m_titulo;
    Texto *m_descricao;
    QWidget *m_grade;
    GradeAdaptativa *m_layoutDaGrade;
    QList<QWidget *> m_cartoes;
};
