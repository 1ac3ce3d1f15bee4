#include "TextosHostis.h"

#include "PainelDeTeste.h"
#include "ServidorLocal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextosHostis {

Sentinela::Sentinela(const QString &pasta) : m_caminho(QDir(pasta).filePath(QStringLiteral("sentinela.fifo")))
{
    const QByteArray c = QFile::encodeName(m_caminho);
    m_criada = ::mkfifo(c.constData(), 0600) == 0;
    if (!m_criada)
        return;
    m_fio = std::thread([this, c] {
        while (!m_parar.load()) {
            const int fd = ::open(c.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // Someone reads it: noted, and closed so the reader sees the end.
                m_aberto.store(true);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

Sentinela::~Sentinela()
{
    m_parar.store(true);
    if (m_fio.joinable())
        m_fio.join();
    if (m_criada)
        ::unlink(QFile::encodeName(m_caminho).constData());
}

QList<Caso> tabela(const QString &fifo)
{
    const QString arquivo = QStringLiteral("file://") + fifo;
    QString marcas = QStringLiteral("Z");
    for (int i = 0; i < 300; ++i)
        marcas += QString::fromUtf8("\u0301\u0336");
    return {
        {QStringLiteral("img"), QStringLiteral("<img src='%1'>").arg(fifo)},
        {QStringLiteral("img de arquivo"), QStringLiteral("<b>negrito</b><img src=\"%1\">").arg(arquivo)},
        {QStringLiteral("imagem markdown"), QStringLiteral("![x](%1)").arg(fifo)},
        {QStringLiteral("imagem markdown de arquivo"), QStringLiteral("antes ![foto](%1) depois").arg(arquivo)},
        {QStringLiteral("link de arquivo"), QStringLiteral("[l](file:///etc/passwd) e <file:///etc/passwd>")},
        {QStringLiteral("direita para a esquerda"),
         QString::fromUtf8("\u202Eexe.txt\u202C fim \u202Esem fecho \u2069\u2067")},
        {QStringLiteral("juntores"), QString::fromUtf8("👩\u200D👩\u200D👧\u200D👦 a\u200Db\u200C\u200Bc\uFEFF")},
        {QStringLiteral("marcas"), marcas},
        {QStringLiteral("nome de 10000"), QString(10000, QLatin1Char('N'))},
        {QStringLiteral("emoji"), QString::fromUtf8("🎬🎥📽️🎞️🏳️‍🌈🇧🇷")},
        {QStringLiteral("controle"),
         QString::fromUtf8("a\u0000b\u0007c\u001b[31mvermelho\u001b[0m\r\nd\te\u0085f\u2028g")},
        {QStringLiteral("utf-8 inválido"), QString::fromUtf8("\xff\xfe\xc3( fim")},
        {QStringLiteral("surrogate sozinho"), QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")},
        {QStringLiteral("mnemônico"), QStringLiteral("&Apagar\t&&Ctrl+Q")},
    };
}

QString juntos(const QString &fifo)
{
    QStringList t;
    for (const Caso &c : tabela(fifo))
        t << c.texto;
    return t.join(QStringLiteral(" | "));
}

QString linhaQuaseMiB()
{
    // JSON and the "data: " prefix add little: the stream's line stays
    // just under 1 MiB.
    const QString unidade = QStringLiteral("0123456789abcdef ");
    QString r;
    r.reserve(1000 * 1000);
    while (r.size() + unidade.size() < 1000 * 1000)
        r += unidade;
    return r;
}

namespace {

bool gravar(const ServidorLocal &s, const QString &arquivo, const QJsonArray &itens)
{
    QFile f(s.pasta() + QStringLiteral("/data/") + arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(QJsonDocument(itens).toJson()) > 0;
}

} // namespace

bool servir(ServidorLocal &s, const QString &fifo)
{
    const QList<Caso> casos = tabela(fifo);
    QJsonArray produtoras, nucleos, projetos, sessoes, quilvos;
    const QStringList redes = {QStringLiteral("lan-local"), QStringLiteral("lan-remota"), QStringLiteral("internet")};
    for (int i = 0; i < casos.size(); ++i) {
        const QString &t = casos.at(i).texto;
        produtoras.append(QJsonObject{{"id", QStringLiteral("prod-%1").arg(i)}, {"nome", t}, {"ativo", i % 2 == 0}});
        nucleos.append(QJsonObject{{"id", QStringLiteral("nuc-%1").arg(i)}, {"nome", t}, {"ativo", true}});
        projetos.append(QJsonObject{{"id", QStringLiteral("proj-%1").arg(i)},
                                    {"nome", t},
                                    {"produtoraId", QStringLiteral("prod-%1").arg(i)},
                                    {"nucleoId", QStringLiteral("nuc-%1").arg((i + 1) % casos.size())},
                                    {"arquivado", false}});
        sessoes.append(QJsonObject{{"iniciais", t},
                                   {"projeto", t},
                                   {"elemento", i % 2 ? QJsonValue(t) : QJsonValue(QString::fromUtf8("–"))},
                                   {"rede", redes.at(i % redes.size())}});
        quilvos.append(QJsonObject{{"nodeId", QStringLiteral("no-%1").arg(i)},
                                   {"url", QStringLiteral("http://127.0.0.1:9")},
                                   {"rotulo", t},
                                   {"preferido", i == 0},
                                   {"fixado", i == 1},
                                   {"temCertificado", true},
                                   {"certUrl", i % 2 ? t : QStringLiteral("/certs/%1.crt").arg(i)}});
    }
    bool ok = gravar(s, QStringLiteral("produtoras.json"), produtoras)
        && gravar(s, QStringLiteral("nucleos.json"), nucleos) && gravar(s, QStringLiteral("projetos.json"), projetos);
    ok = !s.controle(QStringLiteral("status"),
                     {{"build", juntos(fifo)}, {"quilvos", quilvos}, {"podeEscolherQuilvo", true}})
              .isEmpty()
        && ok;
    ok = !s.controle(QStringLiteral("presenca"), {{"sessoes", sessoes}}).isEmpty() && ok;
    return ok;
}

bool servir(PainelDeTeste &p, const QString &fifo)
{
    const QList<Caso> casos = tabela(fifo);
    const QString tudo = juntos(fifo);
    const QString agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QJsonArray pontas, itens, linhas, falas;
    const QStringList tipos = {QStringLiteral("cmd"),   QStringLiteral("saida"), QStringLiteral("le"),
                               QStringLiteral("edita"), QStringLiteral("ia"),    QStringLiteral("voce")};
    qint64 id = 100000;
    for (int i = 0; i < casos.size(); ++i) {
        const QString &t = casos.at(i).texto;
        pontas.append(QJsonObject{{"chave", QStringLiteral("ponta-%1").arg(i)}, {"nome", t}, {"versao", t}});
        itens.append(QJsonObject{{"chave", QStringLiteral("pd-%1").arg(i)},
                                 {"quem", i % 2 ? QStringLiteral("voce") : QStringLiteral("outro")},
                                 {"titulo", t},
                                 {"porque", t},
                                 {"peso", QStringLiteral("alto")},
                                 {"acao", QJsonObject{{"abrir", t}}}});
        for (const QString &tipo : tipos)
            linhas.append(QJsonObject{{"id", id++}, {"em", agora}, {"tipo", tipo}, {"texto", t}, {"erro", i % 2 == 0}});
        falas.append(QJsonObject{{"de", i % 2 ? QStringLiteral("voce") : QStringLiteral("ia")},
                                 {"texto", t},
                                 {"em", agora},
                                 {"passos", QJsonArray{t, t, t, t, t}},
                                 {"proposta", QJsonObject{{"tipo", t}, {"titulo", t}, {"texto", t}, {"sigla", t}}}});
    }
    falas.append(QJsonObject{{"de", QStringLiteral("ia")}, {"texto", linhaQuaseMiB()}, {"em", agora}});

    bool ok =
        !p.controlar(QStringLiteral("tokens"),
                     {{PainelDeTeste::tokenAdmin(), QJsonObject{{"nome", tudo}, {"papel", "admin"}, {"mac", false}}}})
             .isEmpty();
    ok = !p.controlar(QStringLiteral("estado-painel"), {{"codigo", casos.first().texto}, {"pontas", pontas}}).isEmpty()
        && ok;
    ok = !p.controlar(QStringLiteral("pendencias"), {{"itens", itens}}).isEmpty() && ok;
    ok = !p.controlar(QStringLiteral("conversas"),
                      {{"itens",
                        QJsonArray{QJsonObject{
                            {"id", "c-hostil"}, {"titulo", tudo}, {"falas", falas}, {"respondendo", false}}}}})
              .isEmpty()
        && ok;
    ok = !p.controlar(QStringLiteral("terminal"), {{"linhas", linhas}}).isEmpty() && ok;
    // The long lines one per batch (the control channel takes 4 MiB at most).
    for (const QString &tipo : tipos) {
        const QJsonArray uma{
            QJsonObject{{"id", id++}, {"em", agora}, {"tipo", tipo}, {"texto", linhaQuaseMiB()}, {"erro", false}}};
        ok = !p.controlar(QStringLiteral("terminal"), {{"linhas", uma}}).isEmpty() && ok;
    }
    return ok;
}

} // namespace TextosHostis
