#include "plataforma/ItemDeLogin.h"

#include "plataforma/RazoesDoSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace ItemDeLogin {

namespace {

// A value of the entry file: backslashes and line breaks escaped.
QString valor(QString v)
{
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return v;
}

QString semEscapes(const QString &v)
{
    QString r;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar c = v[++i];
            r += c == QLatin1Char('s') ? QChar(QLatin1Char(' ')) : c == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : c;
        } else {
            r += v[i];
        }
    }
    return r;
}

// Exec's program, always quoted: inside the quotes ", `, $ and \ take a
// backslash (the desktop entry rules for arguments).
QString programaEntreAspas(const QString &p)
{
    QString r;
    for (const QChar c : p) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        r += c;
    }
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// The program of an Exec value (after the file's own escapes are undone).
QString programaDe(const QString &exec)
{
    const QString e = exec.trimmed();
    if (!e.startsWith(QLatin1Char('"')))
        return e.section(QLatin1Char(' '), 0, 0);
    QString r;
    for (qsizetype i = 1; i < e.size(); ++i) {
        if (e[i] == QLatin1Char('\\') && i + 1 < e.size())
            r += e[++i];
        else if (e[i] == QLatin1Char('"'))
            break;
        else
            r += e[i];
    }
    return r;
}

// What the desktop would run: an absolute path that is an executable file,
// or a name it finds on PATH.
bool existe(const QString &programa)
{
    if (programa.isEmpty())
        return false;
    if (QDir::isAbsolutePath(programa)) {
        const QFileInfo f(programa);
        return f.isFile() && f.isExecutable();
    }
    return !QStandardPaths::findExecutable(programa).isEmpty();
}

// The keys of the [Desktop Entry] group, escapes undone.
QHash<QString, QString> chaves(QFile &f)
{
    QHash<QString, QString> r;
    bool noGrupo = false;
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        if (linha.startsWith(QLatin1Char('['))) {
            noGrupo = linha == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (!noGrupo || igual < 0)
            continue;
        const QString chave = linha.left(igual).trimmed();
        if (!r.contains(chave))
            r.insert(chave, semEscapes(linha.mid(igual + 1).trimmed()));
    }
    return r;
}

} // namespace

QString caminho(const QString &nome)
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + nome + QStringLiteral(".desktop");
}

bool habilitado(const QString &nome)
{
    QFile f(caminho(nome));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QHash<QString, QString> k = chaves(f);
    if (k.value(QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return false;
    if (k.value(QStringLiteral("X-GNOME-Autostart-enabled")).compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (k.contains(QStringLiteral("TryExec")) && !existe(k.value(QStringLiteral("TryExec"))))
        return false;
    return existe(programaDe(k.value(QStringLiteral("Exec"))));
}

QString texto(const Entrada &e)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nIcon=%3\nExec=%4\nTryExec=%5\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(valor(e.titulo), valor(e.comentario), valor(e.icone), valor(programaEntreAspas(e.executavel)),
             valor(e.executavel));
}

std::optional<QString> registrar(const QString &nome, const Entrada &e)
{
    const QString alvo = caminho(nome);
    if (!QDir().mkpath(QFileInfo(alvo).absolutePath()))
        return QStringLiteral("não foi possível criar a pasta %1").arg(QFileInfo(alvo).absolutePath());
    QSaveFile f(alvo);
    if (!f.open(QIODevice::WriteOnly))
        return Razoes::deArquivo(f.error(), errno);
    f.write(texto(e).toUtf8());
    if (!f.commit())
        return Razoes::deArquivo(f.error(), errno);
    return std::nullopt;
}

std::optional<QString> desregistrar(const QString &nome)
{
    QFile f(caminho(nome));
    if (!f.exists())
        return std::nullopt;
    if (!f.remove())
        return Razoes::deArquivo(f.error(), errno);
    return std::nullopt;
}

} // namespace ItemDeLogin
