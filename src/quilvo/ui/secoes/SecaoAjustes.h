#pragma once
// The "ajustes" section: profile, theme, token storage mode, server options
// and the account, each block on a sunken surface, every control bound
// straight to AppState.
#include <QPointer>
#include <QWidget>

class AmostraDeTema;
class AppState;
class BotaoOndrel;
class Interruptor;
class QLineEdit;
class QVBoxLayout;
class TelaLogin;
class Texto;

class SecaoAjustes : public QWidget {
    Q_OBJECT
public:
    explicit SecaoAjustes(AppState *estado, QWidget *pai = nullptr);

    bool trocandoToken() const { return m_trocandoToken; }
    void setTrocandoToken(bool t);

    // The explanation under the token-mode switch, for each mode.
    static QString textoDoModo(bool protegido);
    // While the token moves into the keyring and the desktop may be asking
    // for the keyring's password.
    static QString textoEsperandoChaveiro();
    static QString rotuloDoModoProtegido();
    // "Entrou com um token de admin global." only for a loaded global scope.
    static QString textoDaConta(bool escopoCarregado, bool global);

    QList<AmostraDeTema *> amostras() const { return m_amostras; }
    Interruptor *interruptorProtegido() const { return m_protegido; }
    BotaoOndrel *botaoDesistir() const { return m_desistir; }
    Texto *falhaDoChaveiro() const { return m_falhaDoChaveiro; }
    Interruptor *interruptorAutomatico() const { return m_automatico; }
    Interruptor *interruptorComSistema() const { return m_comSistema; }
    Interruptor *interruptorLuz() const { return m_luz; }
    QLineEdit *campoEndereco() const { return m_endereco; }
    QLineEdit *campoPasta() const { return m_pasta; }
    TelaLogin *telaLogin() const { return m_login; }
    BotaoOndrel *botaoTrocar() const { return m_trocar; }
    BotaoOndrel *botaoSair() const { return m_sair; }

private:
    QWidget *bloco(int ordem, const QString &rotulo, QVBoxLayout *&linhas);
    QWidget *campo(const QString &titulo, QLineEdit *&campo);
    void mostrarErro();

    QPointer<AppState> m_estado;
    bool m_trocandoToken = false;
    QList<AmostraDeTema *> m_amostras;
    Interruptor *m_protegido = nullptr;
    BotaoOndrel *m_desistir = nullptr;
    Texto *m_falhaDoChaveiro = nullptr;
    Interruptor *m_automatico = nullptr;
    Interruptor *m_comSistema = nullptr;
    Interruptor *m_luz = nullptr;
    QLineEdit *m_endereco = nullptr;
    QLineEdit *m_pasta = nullptr;
    QWidget *m_contaNormal = nullptr;
    QVBoxLayout *m_contaLinhas = nullptr;
    TelaLogin *m_login = nullptr;
    BotaoOndrel *m_trocar = nullptr;
    BotaoOndrel *m_sair = nullptr;
    Texto *m_erroDaConta = nullptr;
};
