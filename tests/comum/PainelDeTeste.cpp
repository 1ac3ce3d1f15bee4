#include "PainelDeTeste.h"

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

PainelDeTeste::~PainelDeTeste() { parar(); }

bool PainelDeTeste::iniciar(const QStringList &extras)
{
    QStringList args{Ambiente::servicos(QStringLiteral("painel/server.js")), QStringLiteral("--porta"),
                     QStringLiteral("0"), QStringLiteral("--sair-com-stdin")};
    args << extras;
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

void PainelDeTeste::parar()
{
    if (processo_.state() == QProcess::NotRunning)
        return;
    processo_.terminate();
    if (!processo_.waitForFinished(3000)) {
        processo_.kill();
        processo_.waitForFinished(2000);
    }
}

QString PainelDeTeste::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(porta_); }

QJsonObject PainelDeTeste::controlar(const QString &nome, const QJsonObject &corpo)
{
    // A manager of its own: steering must never queue behind the client's
    // requests under test (nor share its cookies).
    static QNetworkAccessManager *nam = [] {
        auto *n = new QNetworkAccessManager(QCoreApplication::instance());
        n->setProxy(QNetworkProxy::NoProxy);
        return n;
    }();
    QNetworkRequest req(QUrl(url() + QStringLiteral("/__controle/") + nome));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setTransferTimeout(20000);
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

QJsonArray PainelDeTeste::requisicoes()
{
    return controlar(QStringLiteral("requisicoes")).value(QStringLiteral("requisicoes")).toArray();
}

int PainelDeTeste::contagem(const QString &metodo, const QString &caminho)
{
    int n = 0;
    for (const QJsonValue &v : requisicoes()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("metodo")).toString() == metodo && o.value(QStringLiteral("caminho")).toString() == caminho)
            ++n;
    }
    return n;
}
