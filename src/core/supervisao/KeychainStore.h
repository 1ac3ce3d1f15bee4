#pragma once
// The protected token: one generic password in the Secret Service, under a
// fixed service name and no account. Reads, deletes and `salvar` (a new token
// while the mode is on) are synchronous and bounded in time: a keyring that
// never answers (locked, prompt left open, no service) must not freeze the
// app. Moving the token in when the mode is turned on (`gravar`) waits as long
// as the keyring takes, without blocking: a locked keyring asks for its
// password and a person may take minutes to answer.
//
// QtKeychain runs its jobs one at a time and cannot cancel one, so while a
// write waits on a prompt every later call waits behind it.
#include <QCoroTask>
#include <QString>
#include <optional>

class KeychainStore {
public:
    static const QString servico; // "app.quilvo.local.token"

    enum class Situacao { achou, naoExiste, semServico };
    struct Leitura {
        Situacao situacao = Situacao::semServico;
        QString token;
    };

    static std::optional<QString> ler();
    static void salvar(const QString &token);
    static void apagar();

    // The same operations with the outcome spelled out, for callers that must
    // not mistake an absent or locked service for "no token".
    static Leitura lerDetalhado();
    static bool salvarConfirmado(const QString &token);
    static bool apagarConfirmado();

    // Writes the item with no time bound and returns when the keyring has
    // answered: nothing on success, else the reason in Portuguese.
    static QCoro::Task<std::optional<QString>> gravar(const QString &token);
    // Deletes the item without waiting for the outcome.
    static void apagarEmSegundoPlano();

    // Upper bound of one synchronous call, in milliseconds (tests shorten it).
    static void definirPrazoMs(int ms);
};
