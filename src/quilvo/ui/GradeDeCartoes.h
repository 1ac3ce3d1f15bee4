#pragma once
// The overview's grid: as many columns of at least 300 points as fit, 22
// points between columns and 28 between rows, cards aligned to the top of
// their row and as tall as they need to be at the column width.
#include <QList>
#include <QWidget>

class GradeDeCartoes : public QWidget {
    Q_OBJECT
public:
    explicit GradeDeCartoes(QWidget *pai = nullptr);

    // Replaces the cards (the old ones are deleted).
    void definir(const QList<QWidget *> &cartoes);
    const QList<QWidget *> &cartoes() const { return m_cartoes; }
    static int colunasPara(int largura);

    static constexpr int larguraMinima = 300;
    static constexpr int entreColunas = 22;
    static constexpr int entreLinhas = 28;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Lays the cards out for `largura` (or only measures) and returns the height.
    int dispor(int largura, bool aplicar) const;
    QList<QWidget *> m_cartoes;
};
