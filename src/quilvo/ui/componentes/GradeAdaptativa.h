#pragma once
// A grid with as many equal columns as fit the width, each at least
// `larguraMinima` wide, items filled row by row in order; each row is as tall
// as its tallest item (items keep their own height, top-aligned).
#include <QLayout>
#include <QList>

class GradeAdaptativa : public QLayout {
    Q_OBJECT
public:
    GradeAdaptativa(qreal larguraMinima, qreal entreColunas, qreal entreLinhas, QWidget *pai = nullptr);
    ~GradeAdaptativa() override;

    // Columns for a width: at least one.
    static int colunas(qreal largura, qreal larguraMinima, qreal entreColunas);
    int colunasAgora() const { return m_colunasAgora; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_itens.size()); }
    QLayoutItem *itemAt(int i) const override { return m_itens.value(i); }
    QLayoutItem *takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &r) override;

private:
    int dispor(const QRect &area, bool aplicar) const;
    QList<QLayoutItem *> m_itens;
    qreal m_larguraMinima, m_entreColunas, m_entreLinhas;
    mutable int m_colunasAgora = 1;
};
