#include "ServicoDeTeste.h"

#include "Ambiente.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

ServicoDeTeste::ServicoDeTeste(QString script) : script_(std::move(script)) {}

ServicoDeTeste::~ServicoDeTeste() { parar(); }

bool ServicoDeTeste::iniciar(const QStringList &extras)
{
    QStringList args{Ambiente::servicos(script_), QStringLiteral("--porta"), QStringLiteral("0"),
                     QStringLiteral("--sair-com-stdin")};
    args << argumentos() << extras;
    saida_.clear();
    porta_ = 0;
    processo_.setProcessChannelMode(QProcess::MergedChannels);
    processo_.start(QStringLiteral("node"), args);
    if (!processo_.waitForStarted(5000))
        return false;
    static const QRegularExpression re(QStringLiteral("ouvindo na porta (\\d+)"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && processo_.state() == QProcess::Running) {
        processo_.waitForReadyRead(200);
        saida_ += QString::fromUtf8(processo_.readAll());
        const auto m = re.match(saida_);
        if (m.hasMatch()) {
            porta_ = m.captured(1).toUShort();
            return true;
        }
    }
    return false;
}

void ServicoDeTeste::parar()
{
    if (processo_.state() == QProcess::NotRunning)
        return;
    processo_.terminate();
    if (!processo_.waitForFinished(3000)) {
        processo_.kill();
        processo_.waitForFinished(2000);
    }
}

bool ServicoDeTeste::rodando() const { return processo_.state() == QProcess::Running; }

QString ServicoDeTeste::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(porta_); }

QJsonObject ServicoDeTeste::controlar(const QString &nome, const QJsonObject &corpo, int prazoMs)
{
    static QNetworkAccessManager *nam = [] {
        auto *n = new QNetworkAccessManager(QCoreApplication::instance());
        n->setProxy(QNetworkProxy::NoProxy);
        return n;
    }();
    QNetworkRequest req(QUrl(url() + QStringLiteral("/__controle/") + nome));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setTransferTimeout(prazoMs);
    QNetworkReply *r = nam->post(req, QJsonDocument(corpo).toJson(QJsonDocument::Compact));
    QEventLoop laco;
    QObject::connect(r, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    if (!r->isFinished())
        laco.exec();
    const QByteArray dados = r->readAll();
    const bool ok = r->error() == QNetworkReply::NoError;
    r->deleteLater();
    if (!ok)
        return {};
    return QJsonDocument::fromJson(dados).object();
}
