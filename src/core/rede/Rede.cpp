#include "core/rede/Rede.h"

#include "core/rede/Razoes.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// The set's own servers are local: a desktop proxy must never swallow
// loopback traffic. Everything else asks the system.
class FabricaDeProxy : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &consulta) override
    {
        const QString host = consulta.peerHostName().isEmpty() ? consulta.url().host() : consulta.peerHostName();
        if (host.isEmpty() || Rede::ehLoopback(host))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        QList<QNetworkProxy> lista = QNetworkProxyFactory::systemProxyForQuery(consulta);
        if (lista.isEmpty())
            lista.append(QNetworkProxy(QNetworkProxy::NoProxy));
        return lista;
    }
};

} // namespace

namespace Rede {

bool ehLoopback(const QString &host)
{
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    while (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost")))
        return true;
    QHostAddress endereco;
    if (!endereco.setAddress(h))
        return false;
    bool mapeado = false;
    const quint32 v4 = endereco.toIPv4Address(&mapeado); // also ::ffff:127.x.y.z
    if (mapeado)
        return (v4 >> 24) == 127;
    return endereco.isLoopback();
}

QNetworkAccessManager *gerenciador()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        // The manager takes ownership of the factory.
        nam->setProxyFactory(new FabricaDeProxy);
    }
    return nam;
}

QNetworkRequest pedido(const QUrl &url, std::chrono::milliseconds prazo, const QByteArray &tipo)
{
    QNetworkRequest r(url);
    r.setTransferTimeout(int(std::clamp<qint64>(prazo.count(), 1, INT_MAX)));
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!tipo.isEmpty())
        r.setHeader(QNetworkRequest::ContentTypeHeader, tipo);
    return r;
}

QString razaoDaFalta(const QNetworkReply &r)
{
    // A reply with no status and no error of its own (an empty answer) still
    // names the protocol.
    return Razoes::deRede(r.error() == QNetworkReply::NoError ? QNetworkReply::ProtocolFailure : r.error());
}

QCoro::Task<std::optional<QString>> gravarResposta(QNetworkReply *reply, QIODevice *arquivo)
{
    std::optional<QString> falhaDeEscrita;
    auto escrever = [arquivo, reply, &falhaDeEscrita] {
        while (reply->bytesAvailable() > 0 && !falhaDeEscrita) {
            const QByteArray pedaco = reply->read(1 << 20);
            if (arquivo->write(pedaco) != pedaco.size()) {
                falhaDeEscrita = Razoes::deArquivo(QFileDevice::WriteError, errno);
                reply->abort();
            }
        }
    };
    const QMetaObject::Connection leitura = QObject::connect(reply, &QNetworkReply::readyRead, reply, escrever);
    co_await reply;
    escrever();
    QObject::disconnect(leitura);
    co_return falhaDeEscrita;
}

} // namespace Rede
