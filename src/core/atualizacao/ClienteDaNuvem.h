#pragma once
// The cloud service (nuvem) as the server updater speaks to it: its address,
// the "/netinfo" object, the server and editor packages streamed into a
// temporary file, and the first person of a new set. One request each on
// Rede's one manager; failures are values with their Portuguese reason.
#include "core/comum/Resultado.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>
#include <memory>
#include <optional>

// "/netinfo" of the cloud, as the server package needs it.
struct NetinfoVPS {
    QString build;                    // display build, required
    std::optional<QString> buildReal; // exact build, when the cloud has one

    // buildReal when present, else build.
    QString buildEfetivo() const { return buildReal.value_or(build); }
    bool operator==(const NetinfoVPS &) const = default;
};

// The same "/netinfo" object, as the editor sync reads it.
struct NetinfoEditor {
    std::optional<QString> editor;
    bool operator==(const NetinfoEditor &) const = default;
};

namespace ClienteDaNuvem {

// Built-in base address; QUILVO_NUVEM_URL replaces it (read at each call).
QString enderecoPadrao();
QUrl endereco();
// The base address followed by `caminho` ("/netinfo", ...).
QUrl url(const QString &caminho);

// Decoders of the "/netinfo" body (lenient: unknown keys ignored).
Resultado<NetinfoVPS> decodificarNetinfoVPS(const QByteArray &corpo);
Resultado<NetinfoEditor> decodificarNetinfoEditor(const QByteArray &corpo);

// "Falha ao consultar a nuvem: …" when no answer came.
QCoro::Task<Resultado<NetinfoVPS>> buscarNetinfoVPS();
QCoro::Task<Resultado<NetinfoEditor>> buscarNetinfoEditor();

// A package streamed into a temporary file; nothing of the body is held in
// memory beyond one network chunk.
struct Download {
    std::unique_ptr<QTemporaryFile> arquivo; // removed when this goes away
    int status = 0;                          // 0 when no HTTP answer
    std::optional<QString> erro;             // "Falha ao baixar o pacote: …" (transport or disk)
};
// "/pacote-servidor-local.tar.gz" into "<pasta>/pacote-servidor-XXXXXX.tar.gz".
QCoro::Task<Download> baixarPacoteDoServidor(QString pasta);
// "/pacote-editor.tar.gz" into "<pasta>/pacote-editor-XXXXXX.tar.gz".
QCoro::Task<Download> baixarPacoteDoEditor(QString pasta);

// The cloud's answer to "/api/admin/bootstrap-pessoa": the first person of a
// new set and the data of the token that asked.
struct PrimeiraPessoa {
    QString chave;
    QJsonValue pessoa;
    QJsonValue tokenDados; // undefined or null: none
};
// None when the request failed, was refused or its answer is not one.
QCoro::Task<std::optional<PrimeiraPessoa>> pedirPrimeiraPessoa(QString token);

} // namespace ClienteDaNuvem
