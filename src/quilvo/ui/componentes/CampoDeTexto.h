#pragma once
// A single-line text field of Quilvo's views: rounded 1-point border in the
// theme's `borda` (its `azul` while focused), on a field colour a little
// apart from the card, restyled whenever the theme changes.
#include <QLineEdit>

class CampoDeTexto : public QLineEdit {
    Q_OBJECT
public:
    explicit CampoDeTexto(const QFont &fonte, QWidget *pai = nullptr);
    // The style sheet for the current theme.
    static QString folhaDeEstilo();

private:
    void aplicar();
};
