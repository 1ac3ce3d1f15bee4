#include "core/atualizacao/InstaladorVarkelo.h"

#include "plataforma/Navegador.h"

#include "core/atualizacao/PastaDoApp.h"
#include "plataforma/Plataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <unistd.h>

namespace {

const QString kNome = QStringLiteral("Varkelo");
const QString kNovo = QStringLiteral(".Varkelo-novo");

bool gravarAtomico(const QString &caminho, const QByteArray &dados)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QSaveFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size() && f.commit();
}

bool removerTudo(const QString &caminho)
{
    const QFileInfo fi(caminho);
    if (fi.isSymLink() || fi.isFile())
        return QFile::remove(caminho);
    return !fi.exists() || QDir(caminho).removeRecursively();
}

// Started in its own session, output on the null device: it outlives us.
bool iniciarDesligado(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.setProgram(QStringLiteral("setsid"));
    p.setArguments(QStringList{QStringLiteral("-f"), programa} + argumentos);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

} // namespace

std::optional<QString> InstaladorVarkelo::embutido()
{
    const QString p = QDir(Plataforma::pastaRecursos()).filePath(kNome);
    return QFileInfo(p).isDir() ? std::optional<QString>(p) : std::nullopt;
}

QString InstaladorVarkelo::destino()
{
    const QString sistema = QStringLiteral("/opt");
    if (::access(QFile::encodeName(sistema).constData(), W_OK) == 0)
        return QDir(sistema).filePath(kNome);
    const QString usuario = QDir(Plataforma::pastaHome()).filePath(QStringLiteral(".local/opt"));
    QDir().mkpath(usuario);
    return QDir(usuario).filePath(kNome);
}

InstaladorVarkelo::Locais InstaladorVarkelo::locais() { return {embutido(), destino(), Plataforma::pastaSuporte()}; }

qint64 InstaladorVarkelo::versao(const QString &pasta) { return PastaDoApp::versao(pasta).value_or(0); }

bool InstaladorVarkelo::rodando(const QString &pasta)
{
    const QString raiz = QFileInfo(pasta).canonicalFilePath();
    if (raiz.isEmpty())
        return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numero = false;
        pid.toLongLong(&numero);
        if (!numero)
            continue;
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // A replaced executable reads as "<path> (deleted)".
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        if (exe.startsWith(raiz + QLatin1Char('/')))
            return true;
    }
    return false;
}

std::optional<QString> InstaladorVarkelo::sincronizar(bool instalarSeFaltar)
{
    return sincronizar(instalarSeFaltar, locais());
}

std::optional<QString> InstaladorVarkelo::sincronizar(bool instalarSeFaltar, const Locais &l)
{
    // Nothing ships inside this app, or Varkelo is absent and was not asked for.
    if (!l.embutido)
        return std::nullopt;
    const QFileInfo destinoInfo(l.destino);
    const bool existe = destinoInfo.exists() || destinoInfo.isSymLink();
    if (!existe && !instalarSeFaltar)
        return std::nullopt;
    // Up to date or newer stays; older but running stays too.
    if (existe) {
        if (versao(l.destino) >= versao(*l.embutido))
            return l.destino;
        if (rodando(l.destino))
            return l.destino;
    }
    // Copy into the hidden staging name, keeping modes and links.
    const QString novo = QDir(destinoInfo.absolutePath()).filePath(kNovo);
    removerTudo(novo);
    QProcess cp;
    cp.setStandardOutputFile(QProcess::nullDevice());
    cp.setStandardErrorFile(QProcess::nullDevice());
    cp.start(QStringLiteral("cp"),
             {QStringLiteral("-a"), QStringLiteral("--no-preserve=ownership"), *l.embutido, novo});
    const bool copiou = cp.waitForFinished(-1) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
    if (!copiou)
        return existe ? std::optional<QString>(l.destino) : std::nullopt;
    // The staged copy takes the old one's place, with its launcher.
    removerTudo(l.destino);
    if (!QDir().rename(novo, l.destino))
        return std::nullopt;
    escreverAtalho(l.destino, l.dadosDoUsuario);
    return l.destino;
}

bool InstaladorVarkelo::escreverAtalho(const QString &pasta, const QString &dadosDoUsuario)
{
    const QString exe = QDir(pasta).filePath(PastaDoApp::executavel(pasta));
    const QString iconeOrigem = QDir(pasta).filePath(QStringLiteral("recursos/varkelo.svg"));
    bool ok = true;
    if (QFileInfo::exists(iconeOrigem)) {
        QFile f(iconeOrigem);
        ok = f.open(QIODevice::ReadOnly)
            && gravarAtomico(QDir(dadosDoUsuario).filePath(QStringLiteral("icons/hicolor/scalable/apps/varkelo.svg")),
                             f.readAll());
    }
    auto aspas = [](QString s) {
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    };
    const QString entrada = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Varkelo\n"
                                           "Comment=O app web do set, sem moldura\n"
                                           "Exec=%1\n"
                                           "TryExec=%2\n"
                                           "Icon=varkelo\n"
                                           "Categories=AudioVideo;Video;\n"
                                           "StartupWMClass=varkelo\n")
                                .arg(aspas(exe), exe);
    return gravarAtomico(QDir(dadosDoUsuario).filePath(QStringLiteral("applications/varkelo.desktop")),
                         entrada.toUtf8())
        && ok;
}

void InstaladorVarkelo::abrir(const QUrl &alternativa) { abrir(alternativa, locais()); }

void InstaladorVarkelo::abrir(const QUrl &alternativa, const Locais &l)
{
    if (const auto p = sincronizar(true, l)) {
        if (iniciarDesligado(QDir(*p).filePath(PastaDoApp::executavel(*p)), {}))
            return;
    }
    Navegador::abrir(alternativa);
}
