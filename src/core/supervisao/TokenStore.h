#pragma once
// Where the person's access token lives between runs: a private file that
// Varkelo also reads (default), or the Secret Service (protected mode, the
// file is then absent). Synchronous; only a mode switch reports a failure.
#include <QString>
#include <optional>

class TokenStore {
public:
    // The largest token file read (64 KiB); a larger one counts as no file.
    static constexpr qint64 limiteDoArquivo = 64 * 1024;

    static QString ler();
    static void salvar(const QString &token);
    // A mode switch moves the token first and stores the mode only once the
    // token is safe in its new place; a failure leaves the old copy and the
    // old mode. Into the keyring the move is KeychainStore::gravar (it may
    // wait on the desktop's password prompt for minutes), then
    // `concluirProtecao` stores the mode and removes the file.
    static void concluirProtecao();
    // Back to the file: nothing on success, else the reason in Portuguese.
    static std::optional<QString> voltarAoArquivo(const QString &token);
    // Writes the file (mode 0600 from its creation, swapped in by rename);
    // the empty token removes it. True when the file holds the token now.
    static bool gravarNoArquivo(const QString &token);

    static bool modoProtegido(); // the "tokenNoKeychain" setting
    // How often a protected read is retried while no Secret Service answers
    // (it may start after us at login), and the pause between tries.
    static void definirTentativasDeLeitura(int tentativas, int pausaMs);
};
