#include "core/atualizacao/PastaDoApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <limits>

namespace PastaDoApp {

std::optional<QJsonObject> info(const QString &pasta)
{
    QFile f(QDir(pasta).filePath(QLatin1String(arquivoInfo)));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument d = QJsonDocument::fromJson(f.read(1 << 20));
    if (!d.isObject())
        return std::nullopt;
    return d.object();
}

std::optional<qint64> numeroInteiro(const QString &texto)
{
    int i = 0;
    bool negativo = false;
    if (!texto.isEmpty() && (texto[0] == QLatin1Char('+') || texto[0] == QLatin1Char('-'))) {
        negativo = texto[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= texto.size())
        return std::nullopt;
    // Accumulate negatively so that the smallest value fits too.
    qint64 v = 0;
    constexpr qint64 minimo = std::numeric_limits<qint64>::min();
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int d = c.unicode() - '0';
        if (v < (minimo + d) / 10)
            return std::nullopt;
        v = v * 10 - d;
    }
    if (!negativo) {
        if (v == minimo)
            return std::nullopt;
        v = -v;
    }
    return v;
}

std::optional<qint64> versao(const QString &pasta)
{
    const auto i = info(pasta);
    if (!i)
        return std::nullopt;
    const QJsonValue v = i->value(QLatin1String("versao"));
    if (!v.isString())
        return std::nullopt;
    return numeroInteiro(v.toString());
}

QString nome(const QString &pasta)
{
    const auto i = info(pasta);
    if (i) {
        for (const char *k : {"nome", "versaoCurta"}) {
            const QJsonValue v = i->value(QLatin1String(k));
            if (v.isString() && !v.toString().isEmpty())
                return v.toString();
        }
    }
    return QStringLiteral("1.0");
}

QString identificador(const QString &pasta)
{
    const auto i = info(pasta);
    return i ? i->value(QLatin1String("identificador")).toString() : QString();
}

QString executavel(const QString &pasta)
{
    const auto i = info(pasta);
    const QString e = i ? i->value(QLatin1String("executavel")).toString() : QString();
    if (!e.isEmpty() && !e.contains(QLatin1Char('/')) && e != QLatin1String("..") && e != QLatin1String("."))
        return e;
    return QFileInfo(QDir::cleanPath(pasta)).fileName().toLower();
}

QString doProcessoAtual()
{
    if (!QCoreApplication::instance())
        return {};
    const QString p = QCoreApplication::applicationDirPath();
    return QFileInfo::exists(QDir(p).filePath(QLatin1String(arquivoInfo))) ? p : QString();
}

VersaoDoProcesso versaoDoProcessoAtual()
{
    const QString pasta = doProcessoAtual();
    if (pasta.isEmpty())
        return {QStringLiteral("1.0"), QStringLiteral("1 (compilação de desenvolvimento)")};
    return {nome(pasta), QString::number(versao(pasta).value_or(1))};
}

QString caminhoDeInstalacao(const QString &pasta)
{
    if (pasta.isEmpty())
        return pasta;
    const QFileInfo fi(QDir::cleanPath(pasta));
    if (fi.dir().dirName() != QLatin1String(".Quilvo-versoes"))
        return pasta;
    QDir avo = fi.dir();
    avo.cdUp();
    const QFileInfo link(avo.filePath(QStringLiteral("Quilvo")));
    return link.isSymLink() ? link.filePath() : pasta;
}

} // namespace PastaDoApp
