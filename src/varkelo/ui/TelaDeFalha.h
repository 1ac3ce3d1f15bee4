#pragma once
// The screen that replaces a stuck opening or a failed load: what happened,
// in Portuguese, and the ways out ("Tentar de novo", "Escolher outra
// origem", "Abrir no navegador"), on the theme background. The engine's own
// error page never shows. A line at the foot says that F10 opens the menu.
#include <QLabel>
#include <QPoint>
#include <QUrl>
#include <QWidget>

class BotaoOndrel;

class TelaDeFalha : public QWidget {
    Q_OBJECT
public:
    explicit TelaDeFalha(QWidget *parent = nullptr);

    void mostrar(const QString &titulo, const QString &detalhe);
    QString titulo() const { return titulo_->text(); }
    QString detalhe() const { return detalhe_->text(); }
    BotaoOndrel *botaoTentar() const { return tentar_; }
    BotaoOndrel *botaoOrigem() const { return origem_; }
    BotaoOndrel *botaoNavegador() const { return navegador_; }

    // What the person reads, for the failures the shell meets.
    static QString tituloDaDemora();
    static QString tituloDaFalha();
    // "A nuvem ainda não respondeu…" for the kind of origin being opened
    // (`onde`: "a nuvem", "o Quilvo deste computador"...), after `segundos`.
    static QString detalheDaDemora(const QString &onde, int segundos);
    // The failed address's host and the reason in Portuguese, from the
    // engine's error domain and code.
    static QString detalheDaFalha(const QUrl &url, int dominio, int codigo);
    static QString razaoDoMotor(int dominio, int codigo);
    static QString dicaDoMenu() { return QStringLiteral("F10 abre o menu"); }

Q_SIGNALS:
    void tentarDeNovo();
    // `onde`: the button's lower-left corner on the screen, for the menu.
    void escolherOrigem(const QPoint &onde);
    void abrirNoNavegador();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void aplicarTema();

    QLabel *titulo_ = nullptr;
    QLabel *detalhe_ = nullptr;
    QLabel *dica_ = nullptr;
    BotaoOndrel *tentar_ = nullptr;
    BotaoOndrel *origem_ = nullptr;
    BotaoOndrel *navegador_ = nullptr;
};
