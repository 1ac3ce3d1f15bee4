#pragma once
// Find in page (Ctrl+F): a small bar in the theme at the window's top right
// with the text field, "n de m" and the previous and next buttons. Enter
// finds the next match, Shift+Enter the previous one, Esc closes the bar and
// clears the highlight.
#include <QPointer>
#include <QWidget>

class BotaoOndrel;
class QLabel;
class QLineEdit;
class QWebEnginePage;
class QWebEngineFindTextResult;

class BarraDeBusca : public QWidget {
    Q_OBJECT
public:
    explicit BarraDeBusca(QWidget *parent = nullptr);

    // Shows the bar for `pagina` with the field focused and its text selected.
    void abrir(QWebEnginePage *pagina);
    void fechar();
    void procurar(bool paraTras = false);

    QLineEdit *campo() const { return campo_; }
    QString contagem() const;
    // "2 de 5", or "Nada encontrado" when nothing matches.
    static QString textoDaContagem(int atual, int total);

Q_SIGNALS:
    void resultado(int atual, int total);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void aplicarTema();
    void achou(const QWebEngineFindTextResult &r);

    QPointer<QWebEnginePage> pagina_;
    QLineEdit *campo_ = nullptr;
    QLabel *contagem_ = nullptr;
    BotaoOndrel *anterior_ = nullptr;
    BotaoOndrel *proxima_ = nullptr;
    QMetaObject::Connection ligacao_;
};
