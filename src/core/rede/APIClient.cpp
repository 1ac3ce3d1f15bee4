#include "core/rede/APIClient.h"

#include "core/rede/Busca.h"
#include "core/rede/Rede.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

using namespace std::chrono;

namespace {

using Rede::Recebido;
using Rede::Resposta;

QCoro::Task<Recebido> enviar(QUrl url, QByteArray corpo, bool post, milliseconds prazo)
{
    const QNetworkRequest pedido =
        Rede::pedido(url, prazo, post ? QByteArrayLiteral("application/json") : QByteArray());
    co_return co_await Rede::buscar(pedido, APIClient::limiteResposta, post ? "POST" : "GET", std::move(corpo),
                                    Rede::Prazo::total);
}

// The one refusal of an answer that arrived: it was too big to take in.
ErroDecodificacao respostaGrandeDemais()
{
    return ErroDecodificacao{QStringLiteral("A resposta do servidor local passou de %1 MiB e foi recusada.")
                                 .arg(APIClient::limiteResposta / (1024 * 1024))};
}

// The rule every answer passes, with the reason when none arrived.
ResultadoVazio julgar(const Recebido &r)
{
    if (!r.chegou())
        return ErroAPI::semServidor(*r.falha);
    return APIClient::validar(r.status, r.corpo);
}

template <class T>
QCoro::Task<Resultado<T>> requisitar(QUrl url, milliseconds prazo)
{
    const Recebido r = co_await enviar(std::move(url), {}, false, prazo);
    if (r.grandeDemais)
        co_return respostaGrandeDemais();
    const ResultadoVazio v = julgar(r);
    if (!v)
        co_return v.falha();
    co_return T::decodificar(r.corpo);
}

QCoro::Task<ResultadoVazio> postarEm(QUrl url, QJsonObject corpo, milliseconds prazo)
{
    const Recebido r =
        co_await enviar(std::move(url), QJsonDocument(corpo).toJson(QJsonDocument::Compact), true, prazo);
    if (r.grandeDemais)
        co_return respostaGrandeDemais();
    co_return julgar(r);
}

QCoro::Task<Resultado<QString>> criarTokenEm(QUrl url, QJsonObject corpo, milliseconds prazo)
{
    const Recebido r =
        co_await enviar(std::move(url), QJsonDocument(corpo).toJson(QJsonDocument::Compact), true, prazo);
    if (r.grandeDemais)
        co_return respostaGrandeDemais();
    const ResultadoVazio v = julgar(r);
    if (!v)
        co_return v.falha();
    const Resultado<CriarTokenResposta> d = CriarTokenResposta::decodificar(r.corpo);
    if (!d)
        co_return d.falha();
    if (d->ok && d->token)
        co_return *d->token;
    // A refusal inside a 2xx answer reads as a bad request, whatever was sent.
    co_return ErroAPI::http(400, d->erro.value_or(QStringLiteral("falha desconhecida")));
}

QJsonValue textoOuNulo(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

} // namespace

QUrl APIClient::comToken(const QString &path, const QString &token) const
{
    QUrl u = baseURL;
    QString base = u.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    u.setPath(base + (path.startsWith(u'/') ? path : u'/' + path));
    // Percent-encode everything but the unreserved characters: a bare '+'
    // would read as a space on the server, '&' and '=' would split the item.
    u.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
    return u;
}

ResultadoVazio APIClient::validar(int statusHttp, const QByteArray &corpo)
{
    if (statusHttp <= 0)
        return ErroAPI::semServidor();
    if (statusHttp >= 200 && statusHttp <= 299)
        return Nada{};
    QString mensagem = QStringLiteral("erro %1").arg(statusHttp);
    const QJsonDocument doc = QJsonDocument::fromJson(corpo);
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        const bool soTextos = std::all_of(o.begin(), o.end(), [](const auto &v) { return v.isString(); });
        if (soTextos && o.contains(QLatin1String("erro")))
            mensagem = o.value(QLatin1String("erro")).toString();
    }
    return ErroAPI::http(statusHttp, mensagem);
}

QCoro::Task<Resultado<StatusResposta>> APIClient::status(QString token) const
{
    return requisitar<StatusResposta>(comToken(QStringLiteral("/api/admin/status"), token), prazo);
}

QCoro::Task<Resultado<EscopoDisponivel>> APIClient::escopoDisponivel(QString token) const
{
    return requisitar<EscopoDisponivel>(comToken(QStringLiteral("/api/admin/escopo-disponivel"), token), prazo);
}

QCoro::Task<Resultado<PresencaResposta>> APIClient::presenca(QString token) const
{
    return requisitar<PresencaResposta>(comToken(QStringLiteral("/api/admin/presenca"), token), prazo);
}

QCoro::Task<Resultado<QString>> APIClient::criarToken(QString token, QString nome, QList<EscopoItem> escopo,
                                                      bool semValidade) const
{
    QJsonArray itens;
    for (const EscopoItem &i : escopo)
        itens.append(i.paraJson());
    QJsonObject corpo{{QStringLiteral("nome"), nome},
                      {QStringLiteral("escopo"), itens},
                      {QStringLiteral("semValidade"), semValidade}};
    return criarTokenEm(comToken(QStringLiteral("/api/admin/criar-token"), token), std::move(corpo), prazo);
}

QCoro::Task<ResultadoVazio> APIClient::escolherQuilvo(QString token, std::optional<QString> nodeId) const
{
    return postarEm(comToken(QStringLiteral("/api/local/quilvo-preferido"), token),
                    QJsonObject{{QStringLiteral("nodeId"), textoOuNulo(nodeId)}}, prazo);
}

QCoro::Task<ResultadoVazio> APIClient::atribuirProdutora(QString token, QString projetoId,
                                                         std::optional<QString> produtoraId) const
{
    return postar(
        QStringLiteral("/api/admin/atribuir-projeto-produtora"), std::move(token),
        {{QStringLiteral("projetoId"), projetoId}, {QStringLiteral("produtoraId"), textoOuNulo(produtoraId)}});
}

QCoro::Task<ResultadoVazio> APIClient::atribuirNucleo(QString token, QString projetoId,
                                                      std::optional<QString> nucleoId) const
{
    return postar(QStringLiteral("/api/admin/atribuir-projeto-nucleo"), std::move(token),
                  {{QStringLiteral("projetoId"), projetoId}, {QStringLiteral("nucleoId"), textoOuNulo(nucleoId)}});
}

QCoro::Task<ResultadoVazio> APIClient::definirProdutoraAtiva(QString token, QString produtoraId, bool ativa) const
{
    return postar(QStringLiteral("/api/admin/definir-produtora-ativa"), std::move(token),
                  {{QStringLiteral("produtoraId"), produtoraId}, {QStringLiteral("ativa"), ativa}});
}

QCoro::Task<ResultadoVazio> APIClient::definirNucleoAtivo(QString token, QString nucleoId, bool ativo) const
{
    return postar(QStringLiteral("/api/admin/definir-nucleo-ativo"), std::move(token),
                  {{QStringLiteral("nucleoId"), nucleoId}, {QStringLiteral("ativo"), ativo}});
}

QCoro::Task<ResultadoVazio> APIClient::arquivarProjeto(QString token, QString projetoId) const
{
    return acaoProjeto(QStringLiteral("/api/admin/arquivar-projeto"), std::move(token), std::move(projetoId));
}

QCoro::Task<ResultadoVazio> APIClient::restaurarProjeto(QString token, QString projetoId) const
{
    return acaoProjeto(QStringLiteral("/api/admin/restaurar-projeto"), std::move(token), std::move(projetoId));
}

QCoro::Task<ResultadoVazio> APIClient::apagarProjeto(QString token, QString projetoId) const
{
    return acaoProjeto(QStringLiteral("/api/admin/apagar-projeto"), std::move(token), std::move(projetoId));
}

QCoro::Task<ResultadoVazio> APIClient::apagarProdutora(QString token, QString produtoraId) const
{
    return postar(QStringLiteral("/api/admin/apagar-produtora"), std::move(token),
                  {{QStringLiteral("produtoraId"), produtoraId}});
}

QCoro::Task<ResultadoVazio> APIClient::apagarNucleo(QString token, QString nucleoId) const
{
    return postar(QStringLiteral("/api/admin/apagar-nucleo"), std::move(token),
                  {{QStringLiteral("nucleoId"), nucleoId}});
}

QCoro::Task<ResultadoVazio> APIClient::criarNucleo(QString token, QString nome) const
{
    return postar(QStringLiteral("/api/admin/criar-nucleo"), std::move(token), {{QStringLiteral("nome"), nome}});
}

QCoro::Task<ResultadoVazio> APIClient::postar(QString path, QString token, QJsonObject corpo) const
{
    return postarEm(comToken(path, token), std::move(corpo), prazo);
}

QCoro::Task<ResultadoVazio> APIClient::acaoProjeto(QString path, QString token, QString projetoId) const
{
    return postar(std::move(path), std::move(token), {{QStringLiteral("projetoId"), projetoId}});
}

QCoro::Task<std::optional<qint64>> APIClient::medirPing(QString endereco, double prazo)
{
    // Plain concatenation: the caller's text decides the slashes.
    const QUrl url(endereco + QStringLiteral("/netinfo"), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !(prazo > 0))
        co_return std::nullopt;
    const int limite = int(std::min(prazo * 1000.0, double(INT_MAX)));
    const QNetworkRequest pedido = Rede::pedido(url, milliseconds(limite));

    QElapsedTimer relogio;
    relogio.start();
    Resposta r(Rede::gerenciador()->get(pedido));
    // The transfer timeout only counts silence; a peer that trickles bytes
    // must not stretch the sample past its deadline either.
    QNetworkReply *bruto = r.get();
    QTimer::singleShot(std::max(limite, 1), bruto, [bruto] { bruto->abort(); });
    // Only the time is wanted: the body is dropped as it arrives, and Qt reads
    // ahead of us only this much, so an endless answer costs no memory.
    bruto->setReadBufferSize(64 * 1024);
    QObject ouvinte;
    QObject::connect(bruto, &QNetworkReply::readyRead, &ouvinte, [bruto] {
        while (bruto->bytesAvailable() > 0 && bruto->skip(bruto->bytesAvailable()) > 0) {}
    });
    co_await bruto;
    QObject::disconnect(bruto, nullptr, &ouvinte, nullptr);
    const qint64 decorrido = relogio.nsecsElapsed() / 1000000;

    const int status = Rede::semResposta(*r) ? 0 : r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        co_return std::nullopt;
    co_return decorrido;
}
