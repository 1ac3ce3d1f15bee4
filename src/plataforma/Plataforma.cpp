#include "plataforma/Plataforma.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plataforma {

QString pastaHome() { return QDir::homePath(); }

QString pastaSuporte()
{
    QString p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (p.isEmpty())
        p = QDir(pastaHome()).filePath(QStringLiteral(".local/share"));
    return p;
}

QString pastaVarkeloLocal() { return QDir(pastaSuporte()).filePath(QStringLiteral("VarkeloLocal")); }

QString arquivoToken() { return QDir(pastaVarkeloLocal()).filePath(QStringLiteral("token")); }

std::optional<QByteArray> lerArquivoPequeno(const QString &caminho, qint64 limite)
{
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    const auto fechar = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limite)
        return std::nullopt;
    // The size may change between fstat and read: read one byte past the
    // limit to tell a file that grew.
    QByteArray dados(qsizetype(limite) + 1, Qt::Uninitialized);
    qsizetype lidos = 0;
    while (lidos < dados.size()) {
        const ssize_t n = ::read(fd, dados.data() + lidos, size_t(dados.size() - lidos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        lidos += n;
    }
    if (lidos > limite)
        return std::nullopt;
    dados.truncate(lidos);
    return dados;
}

QString pastaServidorGerenciada() { return QDir(pastaVarkeloLocal()).filePath(QStringLiteral("servidor")); }

QString pastaRecursos()
{
    const QString env = qEnvironmentVariable("QUILVO_RECURSOS");
    if (!env.isEmpty())
        return env;
    if (QCoreApplication::instance()) {
        const QDir exe(QCoreApplication::applicationDirPath());
        // An app folder (info.json beside the executable) carries "recursos".
        if (QFileInfo::exists(exe.filePath(QStringLiteral("info.json"))))
            return exe.filePath(QStringLiteral("recursos"));
        const QString instalada = exe.filePath(QStringLiteral("../share/quilvo/recursos"));
        if (QFileInfo(instalada).isDir())
            return QDir::cleanPath(instalada);
    }
    return QStringLiteral(QV_RECURSOS_DIR);
}

void devolverMemoriaLivre()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QString expandirTil(const QString &caminho)
{
    if (caminho == QLatin1String("~"))
        return pastaHome();
    if (caminho.startsWith(QLatin1String("~/")))
        return pastaHome() + caminho.mid(1);
    return caminho;
}

} // namespace Plataforma
