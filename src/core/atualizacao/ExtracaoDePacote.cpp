#include "core/atualizacao/ExtracaoDePacote.h"

#include "core/rede/Razoes.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ExtracaoDePacote {

namespace {

const QString kEntradaEstranha = QStringLiteral("traz uma entrada que não é arquivo, pasta nem link");

// The longest listing line taken: names tar can create are far shorter, even
// with each byte written as an octal escape.
constexpr qsizetype kLinhaMaxima = 64 << 10;

// One member as its listing line declares it.
struct Membro {
    qint64 tamanho = 0;    // 0 for a folder made on the way
    bool absoluto = false; // its name begins with "/"
};

// The next field of `linha` from `pos` on, fields being parted by spaces.
QByteArray proximoCampo(const QByteArray &linha, qsizetype &pos)
{
    while (pos < linha.size() && linha[pos] == ' ')
        ++pos;
    const qsizetype inicio = pos;
    while (pos < linha.size() && linha[pos] != ' ')
        ++pos;
    return linha.mid(inicio, pos - inicio);
}

bool ehData(const QByteArray &campo)
{
    const qsizetype n = campo.size();
    return n >= 10 && campo[n - 3] == '-' && campo[n - 6] == '-' && campo[0] != '-';
}

// One line of the listing that `tar -xvv --numeric-owner` prints while it
// unpacks, in the C locale. Two kinds of line:
//   "-rw-r--r-- 0/0  123 2026-01-01 10:00 ./x" a member's header (the time is
//       one number instead of a date and an hour when it falls outside the
//       calendar, and the name may hold spaces);
//   "drwxr-xr-x  Creating directory: js" a folder tar makes on its own for a
//       member whose folders have no entries in the archive (what a file list
//       or Python's tarfile produce).
// Nothing for a kind of member a package never needs (devices, fifos, volume
// labels, multi-volume parts) and for any line tar is not known to print.
std::optional<Membro> lerLinha(const QByteArray &linha)
{
    const QByteArray limpa = linha.simplified();
    const QList<QByteArray> campos = limpa.split(' ');
    if (campos.size() < 4 || campos[0].isEmpty())
        return std::nullopt;
    if (campos[0][0] == 'd' && limpa.mid(campos[0].size() + 1).startsWith("Creating directory: "))
        return Membro{};
    switch (campos[0][0]) {
    case '-': // regular file (sparse ones too)
    case 'C': // contiguous file: unpacked as a regular one
    case 'd': // folder
    case 'l': // symbolic link, checked once on disk
    case 'h': // hard link to an earlier member
        break;
    default: return std::nullopt;
    }
    bool ok = false;
    const qint64 n = campos[2].toLongLong(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    // The name follows the time, after exactly one space: read from the line
    // as printed, so that spaces inside it count.
    qsizetype pos = 0;
    for (int i = 0; i < 3; ++i)
        proximoCampo(linha, pos);
    if (ehData(proximoCampo(linha, pos)))
        proximoCampo(linha, pos);
    return Membro{n, linha.mid(pos + 1).startsWith('/')};
}

// A child whose wait is over or abandoned: no more signals into the waiting
// frame, killed if it still runs, deleted once control is back in the loop.
struct EncerrarProcesso {
    void operator()(QProcess *p) const
    {
        QObject::disconnect(p, nullptr, nullptr, nullptr);
        if (p->state() != QProcess::NotRunning)
            p->kill();
        p->deleteLater();
    }
};

} // namespace

QString textoEntradaEstranha() { return kEntradaEstranha; }

qint64 limiteNoDisco(const QString &pasta, qint64 teto)
{
    constexpr qint64 kReserva = qint64(256) << 20;
    const QStorageInfo disco(pasta);
    if (!disco.isValid() || disco.bytesAvailable() < 0)
        return teto;
    return qBound<qint64>(0, disco.bytesAvailable() - kReserva, teto);
}

QString programaTar()
{
    if (QFileInfo(QStringLiteral("/usr/bin/tar")).isExecutable())
        return QStringLiteral("/usr/bin/tar");
    return QStandardPaths::findExecutable(QStringLiteral("tar"));
}

QCoro::Task<Saida> extrair(QString arquivo, QString destino, Limites limites)
{
    Saida s;
    const QString tar = programaTar();
    if (tar.isEmpty()) {
        s.erroDeInicio = QStringLiteral("tar não encontrado");
        co_return s;
    }
    const qint64 limite = limites.bytes;
    // Owned by the application as well: should this wait never resume (the
    // app quits mid-extraction), tearing the application down kills tar.
    std::unique_ptr<QProcess, EncerrarProcesso> p(new QProcess(QCoreApplication::instance()));
    p->setStandardErrorFile(QProcess::nullDevice());
    const pid_t pai = ::getpid();
    const rlim_t teto = static_cast<rlim_t>(qMax<qint64>(limite, 1));
    p->setChildProcessModifier([pai, teto] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != pai)
            ::_exit(127);
        const rlimit arquivoMax{teto, teto};
        ::setrlimit(RLIMIT_FSIZE, &arquivoMax);
        const rlimit nucleo{0, 0};
        ::setrlimit(RLIMIT_CORE, &nucleo);
    });

    qint64 total = 0;
    qint64 entradas = 0;
    QByteArray resto;
    QProcess *processo = p.get();
    auto contar = [&, processo](bool fim) {
        resto += processo->readAllStandardOutput();
        qsizetype inicio = 0;
        for (;;) {
            qsizetype nl = resto.indexOf('\n', inicio);
            if (nl < 0 && fim && inicio < resto.size())
                nl = resto.size();
            if (nl < 0) {
                if (resto.size() - inicio > kLinhaMaxima && s.recusa.isEmpty()) {
                    s.recusa = QStringLiteral("traz um nome de arquivo comprido demais");
                    if (processo->state() != QProcess::NotRunning)
                        processo->kill();
                }
                break;
            }
            const QByteArray linha = resto.mid(inicio, nl - inicio);
            inicio = nl + 1;
            if (!s.recusa.isEmpty() || linha.trimmed().isEmpty())
                continue;
            const std::optional<Membro> m = lerLinha(linha);
            if (!m)
                s.recusa = kEntradaEstranha;
            else if (limites.recusarNomesAbsolutos && m->absoluto)
                s.recusa = QStringLiteral("traz um caminho absoluto");
            else if (++entradas > limites.entradas) {
                s.recusa = QStringLiteral("traz mais de %1 entradas").arg(limites.entradas);
                s.passouDasEntradas = true;
            } else if ((total += m->tamanho) > limite) {
                s.recusa = QStringLiteral("passaria de %1 MiB descompactado").arg(limite >> 20);
                s.passouDoLimite = true;
            }
            if (!s.recusa.isEmpty() && processo->state() != QProcess::NotRunning)
                processo->kill();
        }
        resto.remove(0, qMin(inicio, resto.size()));
    };
    QObject::connect(processo, &QProcess::readyReadStandardOutput, processo, [&contar] { contar(false); });

    // The listing is read in the C locale's words, whatever the person's
    // language, and with none of the person's defaults for tar or gzip.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const char *nome : {"LANGUAGE", "TAR_OPTIONS", "GZIP", "POSIXLY_CORRECT"})
        ambiente.remove(QLatin1String(nome));
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    processo->setProcessEnvironment(ambiente);

    QStringList argumentos;
    argumentos << QStringLiteral("-xzvvf") << arquivo << QStringLiteral("-C") << destino
               << QStringLiteral("--numeric-owner") << QStringLiteral("--no-same-owner")
               << (limites.manterPermissoes ? QStringLiteral("--same-permissions")
                                            : QStringLiteral("--no-same-permissions"));
    // The awaited wrapper is bound to a local: GCC 12 destroys a temporary
    // whose member coroutine is awaited twice.
    auto espera = qCoro(*processo);
    s.iniciou = co_await espera.start(tar, argumentos, QIODevice::ReadOnly);
    if (!s.iniciou) {
        s.erroDeInicio = Razoes::deProcesso(processo->error());
        co_return s;
    }
    if (processo->state() != QProcess::NotRunning)
        co_await espera.waitForFinished(-1);
    QObject::disconnect(processo, nullptr, nullptr, nullptr);
    contar(true);
    // A tar killed by a signal reports the signal number; never take it for success.
    s.codigo = processo->exitCode();
    if (processo->exitStatus() == QProcess::CrashExit && s.codigo == 0)
        s.codigo = -1;
    co_return s;
}

std::optional<QString> conferirArvore(const QString &raiz)
{
    const QString base = QFileInfo(raiz).canonicalFilePath();
    if (base.isEmpty())
        return QStringLiteral("a pasta de preparação sumiu");
    const QString prefixo = base + QLatin1Char('/');
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink()) {
            const QString alvo = fi.canonicalFilePath();
            if (alvo.isEmpty() || !(alvo + QLatin1Char('/')).startsWith(prefixo))
                return QStringLiteral("traz um link que aponta para fora dele");
            continue;
        }
        struct stat st {};
        if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0)
            return QStringLiteral("não consegui ler %1").arg(caminho);
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            return kEntradaEstranha;
        if (st.st_mode & (S_ISUID | S_ISGID))
            ::chmod(QFile::encodeName(caminho).constData(), st.st_mode & 0777);
    }
    return std::nullopt;
}

} // namespace ExtracaoDePacote
