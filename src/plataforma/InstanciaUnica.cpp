#include "plataforma/InstanciaUnica.h"

#include "plataforma/PastaPrivada.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
// A launch's arguments are a short JSON array; anything longer is refused.
constexpr qint64 limiteDaMensagem = 64 * 1024;
} // namespace

InstanciaUnica::InstanciaUnica(const QString &nome, QObject *parent) : QObject(parent), m_nome(nome)
{
    m_pasta = PastaPrivada::caminho(nome);
}

InstanciaUnica::~InstanciaUnica() = default;

QString InstanciaUnica::nomeDaPessoa(const QString &app)
{
    const QByteArray config =
        QCryptographicHash::hash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return app + QLatin1Char('-') + QString::fromLatin1(config);
}

QString InstanciaUnica::caminhoDoSoquete() const { return QDir(m_pasta).filePath(QStringLiteral("instancia.sock")); }

InstanciaUnica::Papel InstanciaUnica::reivindicar()
{
    if (m_pasta.isEmpty() || !PastaPrivada::preparar(m_pasta))
        return Papel::falhou;
    m_trava = std::make_unique<QLockFile>(QDir(m_pasta).filePath(QStringLiteral("instancia.lock")));
    // Only a dead holder makes the lock stale, never its age: a Quilvo that
    // runs for weeks keeps it.
    m_trava->setStaleLockTime(0);
    if (!m_trava->tryLock(0)) {
        const QLockFile::LockError e = m_trava->error();
        m_trava.reset();
        return e == QLockFile::LockFailedError ? Papel::outraRodando : Papel::falhou;
    }
    // We hold the lock: a socket file left there belongs to a dead copy.
    QLocalServer::removeServer(caminhoDoSoquete());
    m_servidor = new QLocalServer(this);
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_servidor->listen(caminhoDoSoquete()))
        return Papel::primeira; // still the only one; later launches wait and give up
    connect(m_servidor, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_servidor->nextPendingConnection())
            receber(s);
    });
    return Papel::primeira;
}

void InstanciaUnica::receber(QLocalSocket *s)
{
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QLocalSocket::readyRead, this, [this, s] {
        if (s->bytesAvailable() > limiteDaMensagem) {
            s->abort();
            return;
        }
        if (!s->canReadLine())
            return;
        const QJsonDocument d = QJsonDocument::fromJson(s->readLine().trimmed());
        QStringList argumentos;
        for (const QJsonValue &v : d.array())
            argumentos << v.toString();
        s->write("ok\n");
        s->flush();
        emit argumentosRecebidos(argumentos);
    });
}

bool InstanciaUnica::entregar(const QStringList &argumentos, int esperaMs)
{
    if (m_pasta.isEmpty())
        return false;
    const QByteArray mensagem =
        QJsonDocument(QJsonArray::fromStringList(argumentos)).toJson(QJsonDocument::Compact) + '\n';
    QDeadlineTimer prazo(esperaMs);
    while (!prazo.hasExpired()) {
        QLocalSocket s;
        s.connectToServer(caminhoDoSoquete());
        if (s.waitForConnected(int(std::min<qint64>(1000, std::max<qint64>(1, prazo.remainingTime()))))) {
            s.write(mensagem);
            s.flush();
            while (!s.canReadLine() && s.waitForReadyRead(int(std::max<qint64>(1, prazo.remainingTime()))))
                ;
            if (s.canReadLine() && s.readLine().trimmed() == "ok")
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}
