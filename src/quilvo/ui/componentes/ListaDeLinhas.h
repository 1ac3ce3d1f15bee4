#pragma once
// A list view for painted rows on a card: no frame, no selection, the card
// showing through, a thin themed scroll bar, and as tall as its rows up to
// `alturaMaxima` (past that it scrolls inside), so a short list needs no
// scrolling and a list of 2,000 rows lays out only once.
#include <QListView>

class ListaDeLinhas : public QListView {
    Q_OBJECT
public:
    explicit ListaDeLinhas(int alturaMaxima, QWidget *pai = nullptr);

    void setModel(QAbstractItemModel *m) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void aplicarTema();
    int m_alturaMaxima;
};
