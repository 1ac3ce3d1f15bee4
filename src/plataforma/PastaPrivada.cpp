#include "plataforma/PastaPrivada.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PastaPrivada {

namespace {

// A folder (not a link) owned by this user that no one else may write to.
bool pastaFechada(const QString &p, bool tambemSemLeitura)
{
    struct stat st {};
    if (p.isEmpty() || ::lstat(QFile::encodeName(p).constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & (tambemSemLeitura ? 077 : 022)) == 0;
}

bool esvaziarFd(int fd)
{
    const int copia = ::dup(fd);
    if (copia < 0)
        return false;
    DIR *d = ::fdopendir(copia);
    if (!d) {
        ::close(copia);
        return false;
    }
    bool ok = true;
    while (dirent *e = ::readdir(d)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        struct stat st {};
        if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(fd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                ok = false;
                continue;
            }
            ok = esvaziarFd(sub) && ok;
            ::close(sub);
            ok = ::unlinkat(fd, n, AT_REMOVEDIR) == 0 && ok;
        } else {
            // Links, files and anything else go as entries of this folder.
            ok = ::unlinkat(fd, n, 0) == 0 && ok;
        }
    }
    ::closedir(d);
    return ok;
}

} // namespace

QString caminho(const QString &nome)
{
    const QString execucao = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (pastaFechada(execucao, true))
        return QDir(execucao).filePath(nome);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    QDir().mkpath(cache);
    if (!pastaFechada(cache, false))
        return {};
    return QDir(cache).filePath(nome);
}

bool preparar(const QString &caminho)
{
    if (caminho.isEmpty())
        return false;
    const QByteArray p = QFile::encodeName(caminho);
    struct stat st {};
    if (::lstat(p.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (st.st_uid != ::geteuid())
                return false;
            if ((st.st_mode & 07777) != 0700 && ::chmod(p.constData(), 0700) != 0)
                return false;
            return pastaFechada(caminho, true);
        }
        // A link or a file where the folder should be: remove the entry
        // itself, never what a link points to.
        if (::unlink(p.constData()) != 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return pastaFechada(caminho, true);
}

bool esvaziar(const QString &caminho)
{
    if (caminho.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool nossa = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    const bool ok = nossa && esvaziarFd(fd);
    ::close(fd);
    return ok;
}

} // namespace PastaPrivada
