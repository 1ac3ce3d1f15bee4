#include "core/atualizacao/ClienteDaNuvem.h"

#include "core/rede/Busca.h"
#include "core/rede/LeitorJson.h"
#include "core/rede/Razoes.h"
#include "core/rede/Rede.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>

using namespace std::chrono_literals;

namespace ClienteDaNuvem {

namespace {

constexpr auto kPrazoNetinfo = 8s;
constexpr auto kPrazoPacoteServidor = 60s; // idle time without data, as the platform's default
constexpr auto kPrazoPacoteEditor = 600s;
constexpr auto kPrazoBootstrap = 60s;

// The netinfo and the bootstrap answer are small; anything near this is not one.
constexpr qint64 kLimiteDoCorpo = 4 << 20;

// One GET whose whole body is small (netinfo, bootstrap).
QCoro::Task<Rede::Recebido> buscarCorpo(QUrl url, std::chrono::milliseconds prazo)
{
    co_return co_await Rede::buscar(Rede::pedido(url, prazo), kLimiteDoCorpo);
}

QCoro::Task<Rede::Recebido> buscarNetinfo()
{
    co_return co_await buscarCorpo(url(QStringLiteral("/netinfo")), kPrazoNetinfo);
}

Falha semNetinfo(const Rede::Recebido &c)
{
    return ErroDecodificacao{QStringLiteral("Falha ao consultar a nuvem: %1").arg(c.falha.value_or(QString()))};
}

QCoro::Task<Download> baixarParaArquivo(QUrl url, std::chrono::milliseconds prazo, QString arquivoModelo)
{
    Download d;
    d.arquivo = std::make_unique<QTemporaryFile>(arquivoModelo);
    if (!d.arquivo->open()) {
        d.erro = QStringLiteral("Falha ao baixar o pacote: não consegui criar o arquivo temporário (%1)")
                     .arg(Razoes::deArquivo(d.arquivo->error(), errno));
        co_return d;
    }

    Rede::Resposta r(Rede::gerenciador()->get(Rede::pedido(url, prazo)));
    // Keep Qt from buffering ahead of the disk: at most 1 MiB waits in memory.
    r->setReadBufferSize(4 << 20);
    QTemporaryFile *arquivo = d.arquivo.get();
    QNetworkReply *reply = r.get();
    auto gravacao = Rede::gravarResposta(reply, arquivo);
    const std::optional<QString> falhaDeEscrita = co_await gravacao;

    d.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (falhaDeEscrita) {
        d.erro = QStringLiteral("Falha ao baixar o pacote: não consegui gravar no disco (%1)").arg(*falhaDeEscrita);
    } else if (Rede::semResposta(*reply)) {
        d.erro = QStringLiteral("Falha ao baixar o pacote: %1").arg(Rede::razaoDaFalta(*reply));
    } else if (!arquivo->flush()) {
        d.erro = QStringLiteral("Falha ao baixar o pacote: não consegui gravar no disco (%1)")
                     .arg(Razoes::deArquivo(arquivo->error(), errno));
    }
    co_return d;
}

} // namespace

QString enderecoPadrao() { return QStringLiteral("https://nuvem.varkelo.app"); }

QUrl endereco()
{
    const QString env = qEnvironmentVariable("QUILVO_NUVEM_URL").trimmed();
    const QUrl u(env.isEmpty() ? enderecoPadrao() : env);
    return u.isValid() && !u.scheme().isEmpty() ? u : QUrl(enderecoPadrao());
}

QUrl url(const QString &caminho)
{
    QUrl u = endereco();
    QString base = u.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    u.setPath(base + caminho);
    u.setQuery(QString());
    u.setFragment(QString());
    return u;
}

Resultado<NetinfoVPS> decodificarNetinfoVPS(const QByteArray &corpo)
{
    const Resultado<QJsonObject> o = LeitorJson::objetoDoCorpo(corpo);
    if (!o)
        return ErroDecodificacao{QStringLiteral("A nuvem respondeu algo que não é o netinfo esperado.")};
    // Lenient: a "buildReal" of another type is as good as none.
    LeitorJson l(o.valor(), {}, LeitorJson::Modo::tolerante);
    const std::optional<QString> build = l.textoOpcional("build");
    if (!build)
        return ErroDecodificacao{QStringLiteral("O netinfo da nuvem veio sem \"build\".")};
    return NetinfoVPS{*build, l.textoOpcional("buildReal")};
}

Resultado<NetinfoEditor> decodificarNetinfoEditor(const QByteArray &corpo)
{
    const Resultado<QJsonObject> o = LeitorJson::objetoDoCorpo(corpo);
    if (!o)
        return ErroDecodificacao{QStringLiteral("A nuvem respondeu algo que não é o netinfo esperado.")};
    return NetinfoEditor{LeitorJson(o.valor(), {}, LeitorJson::Modo::tolerante).textoOpcional("editor")};
}

QCoro::Task<Resultado<NetinfoVPS>> buscarNetinfoVPS()
{
    const Rede::Recebido c = co_await buscarNetinfo();
    if (!c.chegou())
        co_return semNetinfo(c);
    co_return decodificarNetinfoVPS(c.corpo);
}

QCoro::Task<Resultado<NetinfoEditor>> buscarNetinfoEditor()
{
    const Rede::Recebido c = co_await buscarNetinfo();
    if (!c.chegou())
        co_return semNetinfo(c);
    co_return decodificarNetinfoEditor(c.corpo);
}

QCoro::Task<Download> baixarPacoteDoServidor(QString pasta)
{
    co_return co_await baixarParaArquivo(url(QStringLiteral("/pacote-servidor-local.tar.gz")), kPrazoPacoteServidor,
                                         QDir(pasta).filePath(QStringLiteral("pacote-servidor-XXXXXX.tar.gz")));
}

QCoro::Task<Download> baixarPacoteDoEditor(QString pasta)
{
    co_return co_await baixarParaArquivo(url(QStringLiteral("/pacote-editor.tar.gz")), kPrazoPacoteEditor,
                                         QDir(pasta).filePath(QStringLiteral("pacote-editor-XXXXXX.tar.gz")));
}

QCoro::Task<std::optional<PrimeiraPessoa>> pedirPrimeiraPessoa(QString token)
{
    QUrl u = url(QStringLiteral("/api/admin/bootstrap-pessoa"));
    // Every reserved character of the token is percent-encoded ("+" too, which
    // many servers read as a space).
    u.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
    if (!u.isValid())
        co_return std::nullopt;

    const Rede::Recebido c = co_await buscarCorpo(u, kPrazoBootstrap);
    if (!c.chegou() || c.status < 200 || c.status > 299)
        co_return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(c.corpo);
    if (!doc.isObject())
        co_return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(QStringLiteral("chave")).isString() || !o.contains(QStringLiteral("pessoa")))
        co_return std::nullopt;
    co_return PrimeiraPessoa{o.value(QStringLiteral("chave")).toString(), o.value(QStringLiteral("pessoa")),
                             o.value(QStringLiteral("tokenDados"))};
}

} // namespace ClienteDaNuvem
