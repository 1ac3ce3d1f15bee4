#include "core/rede/Busca.h"

#include "core/rede/Rede.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace {

// What one request has taken in so far. Shared with the reply's signal
// handlers, which may outlive the awaiting coroutine's frame.
struct Entrada {
    QByteArray corpo;
    bool grandeDemais = false;
};

} // namespace

namespace Rede {

QCoro::Task<Recebido> buscar(QNetworkRequest pedido, qint64 limite, QByteArray verbo, QByteArray corpo, Prazo prazo)
{
    QNetworkAccessManager *rede = gerenciador();
    Resposta r(verbo == "GET" ? rede->get(pedido) : rede->sendCustomRequest(pedido, verbo, corpo));
    QNetworkReply *bruto = r.get();
    bruto->setReadBufferSize(256 * 1024);
    auto entrada = std::make_shared<Entrada>();
    // Our handlers hang on this object, so that dropping them never touches
    // the reply's own wiring (an aborted request still has to tell the HTTP
    // thread to close its connection, after `finished` resumed us).
    QObject ouvinte;
    const auto recusar = [bruto, entrada] {
        entrada->grandeDemais = true;
        entrada->corpo = QByteArray();
        bruto->abort();
    };
    const auto tomar = [bruto, entrada, limite, recusar] {
        while (!entrada->grandeDemais && bruto->bytesAvailable() > 0) {
            if (entrada->corpo.size() + bruto->bytesAvailable() > limite)
                recusar();
            else
                entrada->corpo += bruto->readAll();
        }
    };
    QObject::connect(bruto, &QNetworkReply::metaDataChanged, &ouvinte, [bruto, limite, recusar] {
        const QVariant tamanho = bruto->header(QNetworkRequest::ContentLengthHeader);
        if (tamanho.isValid() && tamanho.toLongLong() > limite)
            recusar();
    });
    QObject::connect(bruto, &QNetworkReply::readyRead, &ouvinte, tomar);
    if (prazo == Prazo::total)
        QTimer::singleShot(pedido.transferTimeout(), Qt::PreciseTimer, bruto, [bruto] { bruto->abort(); });
    co_await bruto;
    tomar();
    QObject::disconnect(bruto, nullptr, &ouvinte, nullptr);

    Recebido saida;
    if (entrada->grandeDemais) {
        saida.grandeDemais = true;
        saida.falha = QStringLiteral("a resposta passou de %1 bytes e foi recusada").arg(limite);
    } else if (semResposta(*bruto)) {
        saida.falha = razaoDaFalta(*bruto);
    } else {
        saida.status = bruto->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        saida.corpo = std::move(entrada->corpo);
    }
    co_return saida;
}

} // namespace Rede
