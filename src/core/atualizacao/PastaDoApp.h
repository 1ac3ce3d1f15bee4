#pragma once
// The shape of an app folder ("Quilvo", "Varkelo"): the executable at its top,
// the resource folder "recursos" and the information file "info.json", which
// names the build number ("versao", a text holding a whole decimal integer),
// the display name ("nome", else "versaoCurta"), the identifier and the
// executable. A signed folder also carries "MANIFESTO" and "MANIFESTO.minisig".
#include <QJsonObject>
#include <QString>
#include <optional>

namespace PastaDoApp {

inline constexpr const char *arquivoInfo = "info.json";
inline constexpr const char *arquivoManifesto = "MANIFESTO";
inline constexpr const char *arquivoAssinatura = "MANIFESTO.minisig";
// The size of every other regular file, listed (with its digest) in the manifest.
inline constexpr const char *arquivoTamanhos = "TAMANHOS";

// The information file as an object; none when it is missing or not a JSON object.
std::optional<QJsonObject> info(const QString &pasta);

// A whole decimal integer with an optional sign, digits only, no overflow.
std::optional<qint64> numeroInteiro(const QString &texto);

// The build number of the app folder; none when the file, the key or a valid
// number is missing.
std::optional<qint64> versao(const QString &pasta);
// "nome", else "versaoCurta", else "1.0".
QString nome(const QString &pasta);
// "identificador"; empty when missing.
QString identificador(const QString &pasta);
// The executable: "executavel" of the information file (a plain file name),
// else the folder's name in lower case.
QString executavel(const QString &pasta);

// The app folder the running executable lives in, when it is one (it holds
// an information file); empty for a development build run from the build tree.
QString doProcessoAtual();

// The install path of an app folder: for a build kept in
// "<parent>/.Quilvo-versoes/<build>" behind the link "<parent>/Quilvo"
// (what scripts/instalar and the swap lay out), that link; otherwise the
// folder itself.
QString caminhoDeInstalacao(const QString &pasta);

// What "--version" prints for the running process: the display name and
// the build ("1 (compilação de desenvolvimento)" outside an app folder).
struct VersaoDoProcesso {
    QString nome;
    QString build;
};
VersaoDoProcesso versaoDoProcessoAtual();

} // namespace PastaDoApp
