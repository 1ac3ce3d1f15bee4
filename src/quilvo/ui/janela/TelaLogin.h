#pragma once
// The login screen: the first entry of a token (with "Fechar", which stops
// the server and quits) and the switch to another token (with "Voltar",
// validated by the server before it replaces the old one).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class BotaoOndrel;
class QLineEdit;
class Texto;

class TelaLogin : public QWidget {
    Q_OBJECT
public:
    TelaLogin(AppState *estado, bool podeVoltar, std::function<void()> aoVoltar = {}, QWidget *pai = nullptr);

    bool podeVoltar() const { return m_podeVoltar; }
    bool validando() const { return m_validando; }
    QString tokenDigitado() const;
    QLineEdit *campo() const { return m_campo; }
    BotaoOndrel *botaoEntrar() const { return m_entrar; }

    // What "Fechar" does after stopping the server; quitting the app unless
    // replaced (tests).
    void definirAoFechar(std::function<void()> f) { m_aoFechar = std::move(f); }

    // The login itself ("Entrar" or Return).
    void entrar();
    void fechar();

    // How long the first-login form stays in "Validando…".
    static constexpr int esperaPrimeiroLoginMs = 1500;

signals:
    void validandoChanged();

private:
    void setValidando(bool v);
    void atualizarBotao();
    void mostrarErro();

    QPointer<AppState> m_estado;
    bool m_podeVoltar;
    std::function<void()> m_aoVoltar;
    std::function<void()> m_aoFechar;
    bool m_validando = false;
    QLineEdit *m_campo = nullptr;
    BotaoOndrel *m_entrar = nullptr;
    Texto *m_erro = nullptr;
    // Why the server refused the token typed here; until the next keystroke.
    std::optional<QString> m_recusa;
};
