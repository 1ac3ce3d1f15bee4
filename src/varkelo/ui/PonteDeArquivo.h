#pragma once
// The file bridge ("varkeloArquivo"): the one file a page hands the shell to
// copy, decoded from Base64 within its bound, written as the only file of
// the private "Varkelo-copia" folder and put on the clipboard.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace PonteDeArquivo {
// The copy takes files up to 32 MiB (reports and photos), that is Base64
// text up to 44,739,244 characters.
inline constexpr qint64 maxBytesDaCopia = 32 * 1024 * 1024;
inline constexpr qint64 maxBase64DaCopia = (maxBytesDaCopia + 2) / 3 * 4;

// "Varkelo-copia" in the user's private runtime (or cache) folder.
QString pastaDaCopia();
// The file the copy action writes, or absent when `nome` would leave the
// copy folder.
std::optional<QString> destinoDaCopia(const QString &pasta, const QString &nome);
// Writes `bytes` as the one file of the copy folder and puts it on the
// clipboard.
bool copiar(const QString &nome, const QByteArray &bytes);
// Carries out a page's request: "copiar" with `nome` and Base64 `dados`.
// False for any other action, data that is no Base64 or passes the bound,
// or a copy that failed.
bool atender(const QJsonObject &pedido);
} // namespace PonteDeArquivo
