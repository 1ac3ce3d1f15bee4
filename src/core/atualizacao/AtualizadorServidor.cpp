#include "core/atualizacao/AtualizadorServidor.h"

#include "core/atualizacao/ClienteDaNuvem.h"
#include "core/atualizacao/ExtracaoDePacote.h"
#include "core/atualizacao/TrocaDePasta.h"

#include "plataforma/Plataforma.h"
#include "core/rede/Razoes.h"
#include "core/comum/Relogio.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

using namespace TrocaDePasta;

namespace {

constexpr qint64 kIntervaloAtualizacaoMs = 30'000;
constexpr qint64 kIntervaloEditorMs = 600'000;

using Estado = AtualizadorServidor::Estado;

// Lets a second application of the server package wait for the first to end:
// two extractions over the same folder must never run at once.
class Vez : public QObject {
    Q_OBJECT
public:
    bool ocupada = false;
    void liberar()
    {
        ocupada = false;
        emit liberada();
    }
signals:
    void liberada();
};

Vez *vezDoPacote()
{
    static Vez v;
    return &v;
}

Falha falha(const QString &texto) { return ErroDecodificacao{texto}; }

// "Less than `intervalo` since `quando`". A clock set back counts as elapsed,
// so a wrong wall clock never blocks updates for hours.
bool aindaDentroDe(const std::optional<QDateTime> &quando, qint64 intervaloMs)
{
    if (!quando)
        return false;
    const qint64 passou = quando->msecsTo(Relogio::agora());
    return passou >= 0 && passou < intervaloMs;
}

QString pastaGerenciada() { return Plataforma::pastaServidorGerenciada(); }
QString emGerenciada(const QString &rel) { return QDir(pastaGerenciada()).filePath(rel); }

// The folder where temporary downloads are staged: next to the managed folder,
// on the same disk.
QString pastaDeDownloads()
{
    QString p = QFileInfo(pastaGerenciada()).absolutePath();
    QDir().mkpath(p);
    return p;
}

using ExtracaoDePacote::Saida;

// Unpacks a package into the fresh staging folder and checks what it wrote.
QCoro::Task<Saida> prepararPacote(QString arquivo, QString preparo)
{
    Saida s = co_await ExtracaoDePacote::extrair(arquivo, preparo, {ExtracaoDePacote::limiteNoDisco(preparo)});
    if (s.ok()) {
        if (const auto motivo = ExtracaoDePacote::conferirArvore(preparo))
            s.recusa = *motivo;
    }
    co_return s;
}

bool ehArquivo(const QString &caminho)
{
    const QFileInfo fi(caminho);
    return !fi.isSymLink() && fi.isFile();
}

// A package must hold, at its top, the file that makes it what it is
// ("server.js", "index.html"): the archive holds a folder's contents. An
// archive of the folder itself (npm's "package/", `tar -czf p.tgz servidor`)
// is named as such.
void exigirNoTopo(Saida &s, const QString &preparo, const QString &essencial)
{
    if (ehArquivo(QDir(preparo).filePath(essencial)))
        return;
    const QFileInfoList topo =
        QDir(preparo).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (topo.size() == 1 && topo.first().isDir() && !topo.first().isSymLink()
        && ehArquivo(QDir(topo.first().filePath()).filePath(essencial)))
        s.recusa = QStringLiteral("traz %1 dentro da pasta \"%2\", não no topo do pacote")
                       .arg(essencial, topo.first().fileName());
    else
        s.recusa = QStringLiteral("não traz %1").arg(essencial);
}

// What was wrong with a package that arrived whole and was not installed.
// An answer that was not a success is named first: its body was never the
// package. A refusal of tar's own keeps tar's exit status (2 when tar was
// stopped or crashed).
QString motivoDaRecusa(const Saida &s, int statusHttp)
{
    if (statusHttp != 0 && (statusHttp < 200 || statusHttp > 299))
        return QStringLiteral("a nuvem respondeu HTTP %1 em vez do pacote").arg(statusHttp);
    if (!s.recusa.isEmpty())
        return s.recusa;
    return QStringLiteral("tar falhou ao extrair o pacote (código %1)").arg(s.codigo > 0 ? s.codigo : 2);
}

// Once per object (one per launch), before the first operation that writes.
void limparSobrasUmaVez(Estado &e)
{
    if (e.sobrasLimpas)
        return;
    e.sobrasLimpas = true;
    TrocaDePasta::limparSobras(pastaGerenciada());
}

} // namespace

AtualizadorServidor::AtualizadorServidor() : estado_(std::make_shared<Estado>()) {}

// ------------------------------------------------------------------ managed folder

bool AtualizadorServidor::ehInstalacaoGerenciada(const QString &pasta)
{
    if (pasta.isEmpty())
        return false;
    const QString dada = QDir::cleanPath(Plataforma::expandirTil(pasta));
    const QString gerenciada = QDir::cleanPath(Plataforma::expandirTil(pastaGerenciada()));
    return dada.compare(gerenciada, Qt::CaseSensitive) == 0;
}

void AtualizadorServidor::instalarSeNecessario()
{
    limparSobrasUmaVez(*estado_);
    const QString destino = pastaGerenciada();
    if (QFileInfo::exists(emGerenciada(QStringLiteral("node_modules"))))
        return;
    const QString recursos = Plataforma::pastaRecursos();
    if (recursos.isEmpty())
        return;
    const QDir origem(QDir(recursos).filePath(QStringLiteral("servidor")));
    QDir().mkpath(destino);
    if (!origem.exists())
        return;
    QStringList entradas =
        origem.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entradas.isEmpty())
        return;
    // "node_modules" marks a finished seeding, so it goes in last: an
    // interrupted copy is simply done again at the next start.
    if (entradas.removeAll(QStringLiteral("node_modules")) > 0)
        entradas.append(QStringLiteral("node_modules"));

    for (const QString &nome : entradas) {
        const QString alvo = QDir(destino).filePath(nome);
        // Each entry is copied beside its target first and renamed into
        // place, so no half-copied entry ever carries the real name.
        const QString provisorio = QDir(destino).filePath(QStringLiteral(".%1.semente").arg(nome));
        remover(provisorio);
        if (!copiarArvore(origem.filePath(nome), provisorio)) {
            remover(provisorio);
            continue;
        }
        remover(alvo);
        if (!QDir().rename(provisorio, alvo))
            remover(provisorio);
    }
}

// ------------------------------------------------------------------ server package

namespace {

// The operations' bodies hold the state by a shared pointer of their own, so
// that an object gone while they wait leaves nothing dangling.
QCoro::Task<ResultadoVazio> aplicarPacoteDaNuvem(std::shared_ptr<Estado> e)
{
    Vez *vez = vezDoPacote();
    while (vez->ocupada) {
        auto liberada = qCoro(vez, &Vez::liberada);
        co_await liberada;
    }
    vez->ocupada = true;
    struct Liberar {
        Vez *v;
        ~Liberar() { v->liberar(); }
    } liberar{vez};
    limparSobrasUmaVez(*e);

    ClienteDaNuvem::Download d = co_await ClienteDaNuvem::baixarPacoteDoServidor(pastaDeDownloads());
    if (d.erro)
        co_return falha(*d.erro);

    const QString pasta = pastaGerenciada();
    if (!QDir().mkpath(pasta))
        co_return falha(QStringLiteral("Falha ao criar a pasta do servidor: %1").arg(pasta));

    // A fresh folder beside the managed one, on the same disk: the package is
    // unpacked and checked there, and only renames touch the installation.
    QTemporaryDir preparo(QDir(pastaDeDownloads()).filePath(QStringLiteral("servidor.novo-XXXXXX")));
    if (!preparo.isValid())
        co_return falha(QStringLiteral("Falha ao extrair o pacote: não consegui criar a pasta de preparação (%1)")
                            .arg(Razoes::deErrno(errno)));

    Saida s = co_await prepararPacote(d.arquivo->fileName(), preparo.path());
    d.arquivo.reset();
    if (!s.iniciou)
        co_return falha(QStringLiteral("Falha ao extrair o pacote: não consegui rodar o tar (%1)").arg(s.erroDeInicio));
    if (s.ok())
        exigirNoTopo(s, preparo.path(), QStringLiteral("server.js"));
    if (!s.ok()) {
        // Every byte arrived: what failed is the package, not the network.
        const QString motivo = motivoDaRecusa(s, d.status);
        qWarning("pacote do servidor recusado: %s", qPrintable(motivo));
        co_return PacoteRecusado{motivo};
    }
    if (const auto erro = TrocaDePasta::trocarEntradas(preparo.path(), pasta))
        co_return falha(QStringLiteral("Falha ao aplicar o pacote: %1").arg(*erro));
    co_return Nada{};
}

QCoro::Task<ResultadoVazio> garantirBaixado(std::shared_ptr<Estado> e)
{
    limparSobrasUmaVez(*e);
    if (QFileInfo::exists(emGerenciada(QStringLiteral("server.js"))))
        co_return Nada{};
    co_return co_await aplicarPacoteDaNuvem(e);
}

QCoro::Task<std::optional<QString>> verificarEAplicar(std::shared_ptr<Estado> e, std::optional<QString> buildLocal,
                                                      std::optional<QString> buildRealLocal)
{
    if (!buildLocal)
        co_return std::nullopt;
    if (aindaDentroDe(e->ultimaTentativaEm, kIntervaloAtualizacaoMs))
        co_return std::nullopt;
    const Resultado<NetinfoVPS> remoto = co_await ClienteDaNuvem::buscarNetinfoVPS();
    if (!remoto)
        co_return std::nullopt;
    // Polls overlap: another one may have started the download while this
    // one waited for the netinfo. One download (and one restart) is enough.
    if (aindaDentroDe(e->ultimaTentativaEm, kIntervaloAtualizacaoMs))
        co_return std::nullopt;
    const QString efetivoLocal = buildRealLocal.value_or(*buildLocal);
    if (remoto->buildEfetivo() == efetivoLocal)
        co_return std::nullopt;
    e->ultimaTentativaEm = Relogio::agora();
    const ResultadoVazio r = co_await aplicarPacoteDaNuvem(e);
    if (!r)
        co_return std::nullopt;
    co_return QStringLiteral("Atualizado para ") + remoto->build;
}

QCoro::Task<bool> resgatar(std::shared_ptr<Estado> e)
{
    const Resultado<NetinfoVPS> remoto = co_await ClienteDaNuvem::buscarNetinfoVPS();
    if (!remoto)
        co_return false;
    const QString efetivo = remoto->buildEfetivo();
    if (e->resgatadoCom == efetivo)
        co_return false;
    e->resgatadoCom = efetivo;
    const ResultadoVazio r = co_await aplicarPacoteDaNuvem(e);
    if (!r) {
        e->resgatadoCom.reset();
        co_return false;
    }
    co_return true;
}

} // namespace

QCoro::Task<ResultadoVazio> AtualizadorServidor::baixarEAplicar() { return aplicarPacoteDaNuvem(estado_); }
QCoro::Task<ResultadoVazio> AtualizadorServidor::garantirSistemaBaixado() { return garantirBaixado(estado_); }

QCoro::Task<std::optional<QString>>
AtualizadorServidor::verificarEAplicarAtualizacao(std::optional<QString> buildLocal,
                                                  std::optional<QString> buildRealLocal)
{
    return verificarEAplicar(estado_, std::move(buildLocal), std::move(buildRealLocal));
}

QCoro::Task<bool> AtualizadorServidor::resgatarSeHouverVersaoNova() { return resgatar(estado_); }

// ------------------------------------------------------------------ seeding

QCoro::Task<> AtualizadorServidor::semearPessoaSeNecessario(QString token)
{
    if (token.isEmpty())
        co_return;
    const QString pastaDados = emGerenciada(QStringLiteral("data"));
    const QString arquivoPessoas = QDir(pastaDados).filePath(QStringLiteral("pessoas.json"));
    if (QFileInfo::exists(arquivoPessoas))
        co_return;

    const std::optional<ClienteDaNuvem::PrimeiraPessoa> o = co_await ClienteDaNuvem::pedirPrimeiraPessoa(token);
    if (!o)
        co_return;

    QDir().mkpath(pastaDados);
    // The people file is what marks a seeded set, so it is written last and
    // atomically: a crash can never leave a truncated people file (which would
    // block every later seeding) nor people without their token.
    if (!o->tokenDados.isUndefined() && !o->tokenDados.isNull()) {
        QJsonObject tokens;
        tokens.insert(token, o->tokenDados);
        gravarAtomico(QDir(pastaDados).filePath(QStringLiteral("tokens.json")),
                      QJsonDocument(tokens).toJson(QJsonDocument::Compact));
    }
    QJsonObject pessoas;
    pessoas.insert(o->chave, o->pessoa);
    gravarAtomico(arquivoPessoas, QJsonDocument(pessoas).toJson(QJsonDocument::Compact));
}

// ------------------------------------------------------------------ editor

std::optional<QString> AtualizadorServidor::versaoLocalDoEditor()
{
    QFile f(emGerenciada(QStringLiteral("mirelune/.versao")));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll()).trimmed();
}

namespace {

QCoro::Task<ResultadoVazio> sincronizarOEditor(std::shared_ptr<Estado> e)
{
    limparSobrasUmaVez(*e);
    const Resultado<NetinfoEditor> n = co_await ClienteDaNuvem::buscarNetinfoEditor();
    if (!n)
        co_return n.falha();
    if (!n->editor || n->editor->isEmpty())
        co_return Nada{};
    const QString editor = *n->editor;
    if (AtualizadorServidor::versaoLocalDoEditor() == editor)
        co_return Nada{};

    ClienteDaNuvem::Download d = co_await ClienteDaNuvem::baixarPacoteDoEditor(pastaDeDownloads());
    if (d.erro)
        co_return falha(*d.erro);
    if (d.status != 200)
        co_return Nada{};

    const QString novo = emGerenciada(QStringLiteral("mirelune.novo"));
    const QString atual = emGerenciada(QStringLiteral("mirelune"));
    remover(novo);
    // A fresh folder: whatever stood under that name (a link included) is gone.
    if (!QDir().mkpath(pastaGerenciada()) || !QDir().mkdir(novo))
        co_return falha(QStringLiteral("Falha ao preparar o editor: não consegui criar %1").arg(novo));

    Saida s = co_await prepararPacote(d.arquivo->fileName(), novo);
    d.arquivo.reset();
    if (!s.iniciou) {
        remover(novo);
        co_return falha(QStringLiteral("Falha ao extrair o editor: não consegui rodar o tar (%1)").arg(s.erroDeInicio));
    }
    if (s.ok())
        exigirNoTopo(s, novo, QStringLiteral("index.html"));
    if (!s.ok()) {
        qWarning("pacote do editor recusado: %s", qPrintable(motivoDaRecusa(s, d.status)));
        remover(novo);
        co_return Nada{};
    }
    if (!gravarAtomico(QDir(novo).filePath(QStringLiteral(".versao")), editor.toUtf8())) {
        remover(novo);
        co_return falha(QStringLiteral("Falha ao preparar o editor: não consegui gravar a versão"));
    }

    if (const auto erro = TrocaDePasta::trocarPasta(novo, atual)) {
        remover(novo);
        co_return falha(QStringLiteral("Falha ao trocar o editor: %1").arg(*erro));
    }
    co_return Nada{};
}

QCoro::Task<> sincronizarEditorESoltar(std::shared_ptr<Estado> e)
{
    co_await sincronizarOEditor(e); // its failure is silent
    e->baixandoEditor = false;
}

} // namespace

QCoro::Task<ResultadoVazio> AtualizadorServidor::sincronizarEditor() { return sincronizarOEditor(estado_); }

void AtualizadorServidor::sincronizarEditorEmSegundoPlano()
{
    if (estado_->baixandoEditor)
        return;
    if (aindaDentroDe(estado_->ultimaTentativaEditor, kIntervaloEditorMs))
        return;
    estado_->ultimaTentativaEditor = Relogio::agora();
    estado_->baixandoEditor = true;
    // Runs on its own; the task frees itself when it ends.
    sincronizarEditorESoltar(estado_);
}

#include "AtualizadorServidor.moc"
