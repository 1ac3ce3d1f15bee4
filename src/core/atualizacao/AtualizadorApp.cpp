#include "core/atualizacao/AtualizadorApp.h"

#include "core/supervisao/AjustesQuilvo.h"
#include "core/atualizacao/AssinaturaDoApp.h"
#include "core/atualizacao/ClienteDaNuvem.h"
#include "core/atualizacao/ExtracaoDePacote.h"
#include "core/atualizacao/PastaDoApp.h"
#include "plataforma/Plataforma.h"
#include "core/rede/Busca.h"
#include "core/rede/LeitorJson.h"
#include "core/rede/Rede.h"
#include "core/rede/Razoes.h"
#include "core/comum/Relogio.h"
#include "core/supervisao/ServerProcess.h"

#include <QCoroNetworkReply>
#include <QCoroProcess>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryFile>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

namespace {

const QString kDaNuvemManifesto = QStringLiteral("/downloads/quilvo.json");
const QString kDaNuvemProxima = QStringLiteral("/downloads/proxima.json");
const QString kArquitetura = QStringLiteral("x86_64");

const QString kTextoDigest = QStringLiteral("o arquivo baixado não confere com o publicado — tento de novo mais tarde");
const QString kTextoVersao = QStringLiteral("o app dentro do instalador não é a versão anunciada");
const QString kTextoAssinatura = QStringLiteral("a assinatura do app novo não confere");
const QString kTextoAbrir = QStringLiteral("não consegui abrir o instalador baixado");
const QString kTextoCopiar = QStringLiteral("não consegui copiar o app novo do instalador");
const QString kTextoTroca = QStringLiteral("não consegui preparar a troca: ");

// The most members an app build may unpack to.
constexpr qint64 kEntradasDoApp = 200'000;

// The published manifests are a few kilobytes; anything near this is not one.
constexpr qint64 kLimiteDoManifesto = 4 << 20;

// What the signed manifest, its signature and the size list may unpack to.
constexpr qint64 kLimiteDoManifestoNoPacote = 16 << 20;
// A bound set by the signed size alone, below what the disk can spare.
constexpr qint64 kSemTeto = qint64(1) << 50;
// Members ahead of the rest: the manifest, its signature, the size list, the
// app folder's own entry and the folder tar makes for the first of them.
constexpr qint64 kEntradasDoComeco = 5;
// The unpacking folders inside the staging folder.
constexpr const char *kPrefixoDeExtracao = ".extraindo-";

// An HTTP answer with an error status still is an answer.
QCoro::Task<Rede::Recebido> buscar(QUrl url, std::chrono::milliseconds prazo)
{
    co_return co_await Rede::buscar(Rede::pedido(url, prazo), kLimiteDoManifesto);
}

// Streams a download into `arquivo`; the transport or disk error, or none.
QCoro::Task<std::optional<QString>> baixarPara(QUrl url, QFile *arquivo)
{
    Rede::Resposta r(Rede::gerenciador()->get(Rede::pedido(url, std::chrono::seconds(60))));
    QNetworkReply *reply = r.get();
    reply->setReadBufferSize(1 << 20);
    auto gravacao = Rede::gravarResposta(reply, arquivo);
    const std::optional<QString> falhaDeEscrita = co_await gravacao;
    if (falhaDeEscrita)
        co_return falhaDeEscrita;
    if (!arquivo->flush())
        co_return Razoes::deArquivo(arquivo->error(), errno);
    if (Rede::semResposta(*reply))
        co_return Rede::razaoDaFalta(*reply);
    co_return std::nullopt;
}

// No symbolic link inside `pasta` points outside it.
bool linksFicamDentro(const QString &pasta)
{
    const QString raiz = QDir(pasta).canonicalPath();
    if (raiz.isEmpty())
        return false;
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (!fi.isSymLink())
            continue;
        QByteArray lido(4096, '\0');
        const ssize_t n = ::readlink(QFile::encodeName(fi.filePath()).constData(), lido.data(), lido.size());
        if (n <= 0 || n >= lido.size())
            return false;
        lido.truncate(n);
        if (lido.startsWith('/'))
            return false;
        const QString resolvido = QDir::cleanPath(fi.absolutePath() + QLatin1Char('/') + QFile::decodeName(lido));
        if (resolvido != raiz && !resolvido.startsWith(raiz + QLatin1Char('/')))
            return false;
    }
    return true;
}

} // namespace

namespace {
// QUILVO_ATUALIZACAO_ESPERA (seconds) moves the first check, for the demo.
AtualizadorApp::Opcoes opcoesDoAmbiente()
{
    AtualizadorApp::Opcoes o;
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("QUILVO_ATUALIZACAO_ESPERA", &ok);
    if (ok && s >= 0)
        o.primeiraVerificacao = std::chrono::seconds(s);
    return o;
}
} // namespace

AtualizadorApp::AtualizadorApp(QObject *parent) : AtualizadorApp(opcoesDoAmbiente(), parent) {}

AtualizadorApp::AtualizadorApp(Opcoes opcoes, QObject *parent) : QObject(parent), opcoes_(std::move(opcoes)) {}

void AtualizadorApp::mudarEtapa(const Etapa &e)
{
    if (etapa_ == e)
        return;
    etapa_ = e;
    emit mudou();
}

QString AtualizadorApp::pastaDoApp() const
{
    return opcoes_.pastaDoApp.isEmpty() ? PastaDoApp::caminhoDeInstalacao(PastaDoApp::doProcessoAtual())
                                        : opcoes_.pastaDoApp;
}

QString AtualizadorApp::espera() const
{
    return opcoes_.espera.isEmpty() ? QDir(Plataforma::pastaVarkeloLocal()).filePath(QStringLiteral("atualizacao"))
                                    : opcoes_.espera;
}

QString AtualizadorApp::appEmEspera() const { return QDir(espera()).filePath(QStringLiteral("Quilvo")); }
QString AtualizadorApp::arquivoEmEspera() const { return QDir(espera()).filePath(QStringLiteral("Quilvo.tar.gz")); }
QString AtualizadorApp::scriptDeTroca() const { return QDir(espera()).filePath(QStringLiteral("trocar.sh")); }

std::optional<qint64> AtualizadorApp::versaoDoApp(const QString &pasta) { return PastaDoApp::versao(pasta); }

qint64 AtualizadorApp::versaoInstalada() const
{
    const QString p = pastaDoApp();
    return p.isEmpty() ? 1 : PastaDoApp::versao(p).value_or(1);
}

QString AtualizadorApp::nomeInstalado() const
{
    const QString p = pastaDoApp();
    return p.isEmpty() ? QStringLiteral("1.0") : PastaDoApp::nome(p);
}

QUrl AtualizadorApp::urlNuvem(const QString &caminho) const
{
    QUrl u = opcoes_.nuvem.isEmpty() ? ClienteDaNuvem::endereco() : opcoes_.nuvem;
    // The download address is the base address followed directly by the path.
    return QUrl(u.toString(QUrl::StripTrailingSlash) + caminho);
}

bool AtualizadorApp::instaladoPeloSistema() const
{
    const QString app = QDir::cleanPath(pastaDoApp());
    return app.startsWith(QLatin1String("/usr/"));
}

bool AtualizadorApp::podeEscreverNaPastaDoApp() const
{
    const QString app = pastaDoApp();
    // A development build is no app folder: it never replaces itself.
    if (app.isEmpty() || !QFileInfo::exists(QDir(app).filePath(QLatin1String(PastaDoApp::arquivoInfo))))
        return false;
    const QString pai = QFileInfo(QDir::cleanPath(app)).absolutePath();
    // The package manager owns what lies under /usr.
    if (pai == QLatin1String("/usr") || pai.startsWith(QLatin1String("/usr/")))
        return false;
    const QByteArray c = QFile::encodeName(pai);
    if (::faccessat(AT_FDCWD, c.constData(), W_OK, AT_EACCESS) != 0)
        return false;
    struct statvfs vfs {};
    if (::statvfs(c.constData(), &vfs) != 0 || (vfs.f_flag & ST_RDONLY))
        return false;
    return true;
}

void AtualizadorApp::prontaOuSemPermissao(const QString &nome)
{
    etapaPostaAMao_ = false;
    mudarEtapa({podeEscreverNaPastaDoApp() ? Etapa::Caso::pronta : Etapa::Caso::semPermissao, nome});
}

// ------------------------------------------------------------------ schedule

void AtualizadorApp::iniciar()
{
    // A staged app survives only when it is a complete, newer build.
    const auto v = versaoDoApp(appEmEspera());
    if (!v || *v <= versaoInstalada() || !AssinaturaDoApp::pastaConfere(appEmEspera()))
        QDir(espera()).removeRecursively();
    // An unpacking cut short (the app was killed) leaves nothing for later.
    const QStringList sobras = QDir(espera()).entryList({QLatin1String(kPrefixoDeExtracao) + QLatin1Char('*')},
                                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &s : sobras)
        QDir(QDir(espera()).filePath(s)).removeRecursively();

    // The first check comes after a pause, then one every interval.
    if (timer_)
        timer_->deleteLater();
    QPointer<AtualizadorApp> self(this);
    auto tarefa = [self]() {
        if (self)
            self->agendarVerificacao();
    };
    QTimer::singleShot(opcoes_.primeiraVerificacao, this, tarefa);
    timer_ = new QTimer(this);
    timer_->setInterval(opcoes_.intervalo);
    connect(timer_, &QTimer::timeout, this, tarefa);
    timer_->start();
}

void AtualizadorApp::agendarVerificacao()
{
    QPointer<AtualizadorApp> self(this);
    [](QPointer<AtualizadorApp> s) -> QCoro::Task<> {
        if (s)
            co_await s->verificar();
    }(self);
}

// ------------------------------------------------------------------ check

QCoro::Task<> AtualizadorApp::verificar()
{
    // One check at a time, and none while an update waits or installs.
    if (trabalhando_)
        co_return;
    if (etapa_.caso == Etapa::Caso::pronta || etapa_.caso == Etapa::Caso::instalando)
        co_return;
    QPointer<AtualizadorApp> self(this);
    trabalhando_ = true;
    mudarEtapa({Etapa::Caso::verificando, {}});
    struct Fim {
        QPointer<AtualizadorApp> s;
        ~Fim()
        {
            if (s)
                s->trabalhando_ = false;
        }
    } fim{self};

    // The published manifest; no manifest (an HTTP refusal) means up to date.
    const QUrl urlManifesto = urlNuvem(kDaNuvemManifesto);
    const Rede::Recebido c = co_await buscar(urlManifesto, std::chrono::seconds(10));
    if (!self)
        co_return;
    if (!c.chegou()) {
        falhar(*c.falha);
        co_return;
    }
    ultimaVerificacao_ = Relogio::agora();
    emit mudou();
    if (c.status != 200) {
        mudarEtapa({Etapa::Caso::emDia, {}});
        co_return;
    }

    // Every key is required, with its type.
    const Resultado<QJsonObject> m = LeitorJson::objetoDoCorpo(c.corpo);
    if (!m) {
        falhar(QStringLiteral("o manifesto publicado não é JSON válido: %1").arg(m.falha().descricao()));
        co_return;
    }
    LeitorJson manifesto(m.valor());
    const qint64 publicada = manifesto.inteiro("versao");
    const QString nome = manifesto.texto("nome");
    const QJsonObject variantes = manifesto.objeto("variantes");
    if (manifesto.erro) {
        falhar(QStringLiteral(
            "o manifesto publicado não tem \"versao\" (número inteiro), \"nome\" (texto) e \"variantes\" (objeto)"));
        co_return;
    }
    for (auto it = variantes.begin(); it != variantes.end(); ++it) {
        LeitorJson v(it.value().toObject());
        v.texto("caminho");
        v.numero("tamanho");
        v.texto("sha256");
        if (!it.value().isObject() || v.erro) {
            falhar(QStringLiteral(
                       "o manifesto publicado tem uma variante \"%1\" sem \"caminho\", \"tamanho\" e \"sha256\"")
                       .arg(it.key()));
            co_return;
        }
    }

    // The coming build is announced beside the check.
    co_await conferirPorVir(publicada);
    if (!self)
        co_return;

    // Nothing newer for this processor.
    if (versaoInstalada() >= publicada || !variantes.contains(kArquitetura)) {
        mudarEtapa({Etapa::Caso::emDia, {}});
        co_return;
    }
    const QJsonObject variante = variantes.value(kArquitetura).toObject();

    // The system's packages bring it: nothing to download here.
    if (instaladoPeloSistema()) {
        pacoteBaixado_.clear();
        prontaOuSemPermissao(nome);
        co_return;
    }

    // A previous check already finished the work (and it still verifies).
    if (versaoDoApp(appEmEspera()) == publicada && AssinaturaDoApp::pastaConfere(appEmEspera())) {
        if (QFileInfo::exists(arquivoEmEspera()))
            pacoteBaixado_ = arquivoEmEspera();
        prontaOuSemPermissao(nome);
        co_return;
    }

    // Download next to the staging folder (same file system for the rename).
    mudarEtapa({Etapa::Caso::baixando, {}});
    const QString pai = QFileInfo(QDir::cleanPath(espera())).absolutePath();
    if (!QDir().mkpath(pai)) {
        falhar(QStringLiteral("não consegui criar a pasta %1").arg(pai));
        co_return;
    }
    auto temporario = std::make_unique<QTemporaryFile>(QDir(pai).filePath(QStringLiteral(".quilvo-baixando-XXXXXX")));
    if (!temporario->open()) {
        falhar(Razoes::deArquivo(temporario->error(), errno));
        co_return;
    }
    const QUrl urlArquivo = urlNuvem(variante.value(QLatin1String("caminho")).toString());
    const std::optional<QString> erroDeDownload = co_await baixarPara(urlArquivo, temporario.get());
    if (!self)
        co_return;
    if (erroDeDownload) {
        falhar(*erroDeDownload);
        co_return;
    }
    temporario->close();

    // The whole download takes its place in the staging folder by a rename.
    if (!QDir().mkpath(espera())) {
        falhar(QStringLiteral("não consegui criar a pasta %1").arg(espera()));
        co_return;
    }
    QFile::remove(arquivoEmEspera());
    if (!temporario->rename(arquivoEmEspera())) {
        falhar(Razoes::deArquivo(temporario->error(), errno));
        co_return;
    }
    temporario->setAutoRemove(false);

    // The digest the manifest names must match before anything is unpacked.
    const auto resumo = AssinaturaDoApp::sha256(arquivoEmEspera());
    if (!resumo) {
        falhar(QStringLiteral("não consegui ler %1").arg(arquivoEmEspera()));
        co_return;
    }
    if (*resumo != variante.value(QLatin1String("sha256")).toString().toLower()) {
        QFile::remove(arquivoEmEspera());
        falhar(kTextoDigest);
        co_return;
    }

    // Unpack the archive into the staging folder.
    pacoteBaixado_ = arquivoEmEspera();
    emit mudou();
    const std::optional<QString> erroDeExtracao = co_await extrairApp(arquivoEmEspera());
    if (!self)
        co_return;
    if (erroDeExtracao) {
        falhar(*erroDeExtracao);
        co_return;
    }

    // The unpacked app must be the build the manifest announced…
    if (versaoDoApp(appEmEspera()) != publicada) {
        falhar(kTextoVersao);
        co_return;
    }

    // …and carry a valid signature.
    if (!AssinaturaDoApp::pastaConfere(appEmEspera())) {
        falhar(kTextoAssinatura);
        co_return;
    }

    // Ready: it waits for an idle set or the person's button.
    prontaOuSemPermissao(nome);
}

QCoro::Task<> AtualizadorApp::conferirPorVir(qint64 publicada)
{
    QPointer<AtualizadorApp> self(this);
    const Rede::Recebido c = co_await buscar(urlNuvem(kDaNuvemProxima), std::chrono::seconds(8));
    if (!self)
        co_return;
    std::optional<PorVir> novo;
    if (c.chegou() && c.status == 200) {
        const Resultado<QJsonObject> o = LeitorJson::objetoDoCorpo(c.corpo);
        LeitorJson l(o ? o.valor() : QJsonObject());
        const qint64 versao = l.inteiro("versao");
        const QString n = l.texto("nome");
        const std::optional<QString> etapa = l.textoOpcional("etapa");
        if (o && !l.erro && versao > versaoInstalada() && versao > publicada)
            novo = PorVir{n, etapa.value_or(QStringLiteral("rotina"))};
    }
    definirPorVir(novo);
}

QCoro::Task<std::optional<QString>> AtualizadorApp::extrairApp(QString arquivo)
{
    QPointer<AtualizadorApp> self(this);
    // Unpacked inside the staging folder, on its disk: the new app folder
    // then takes its place by a rename. Whatever the outcome, nothing
    // unpacked stays behind once this returns.
    const QString trabalho = QDir(espera()).filePath(
        QLatin1String(kPrefixoDeExtracao) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (!QDir().mkpath(trabalho))
        co_return QStringLiteral("não consegui criar a pasta %1").arg(trabalho);
    const auto limpar = qScopeGuard([trabalho] { QDir(trabalho).removeRecursively(); });
    const QString dentro = QDir(trabalho).filePath(QStringLiteral("Quilvo"));
    const auto recusado = [](const ExtracaoDePacote::Saida &s) {
        if (!s.recusa.isEmpty())
            qWarning("instalador do app recusado: %s", qPrintable(s.recusa));
    };

    // First the manifest, its signature and the size list, which publicar
    // packs ahead of everything else: tar is stopped at the first member
    // after them (or at the first one that would pass a small bound), so
    // nothing else is unpacked, or even read, before the signature holds.
    ExtracaoDePacote::Limites inicio;
    inicio.bytes = kLimiteDoManifestoNoPacote;
    inicio.entradas = kEntradasDoComeco;
    inicio.manterPermissoes = true;
    inicio.recusarNomesAbsolutos = true;
    const ExtracaoDePacote::Saida s1 = co_await ExtracaoDePacote::extrair(arquivo, trabalho, inicio);
    if (!self)
        co_return std::nullopt;
    // Stopped for one member too many is the expected way; a refusal of
    // any other kind is not.
    // (Links among those first members are not followed: only the three
    // files are read, each a plain file inside a plain folder.)
    const bool comecoLido = s1.ok() || (s1.passouDasEntradas && !s1.passouDoLimite);
    if (!s1.iniciou || !comecoLido || QFileInfo(dentro).isSymLink()) {
        recusado(s1);
        co_return s1.passouDoLimite ? kTextoAssinatura : kTextoAbrir;
    }
    const auto lerPequeno = [&dentro](const char *nome) -> std::optional<QByteArray> {
        const QFileInfo fi(QDir(dentro).filePath(QLatin1String(nome)));
        QFile f(fi.filePath());
        if (fi.isSymLink() || !fi.isFile() || fi.size() > kLimiteDoManifestoNoPacote || !f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    };
    const auto manifesto = lerPequeno(PastaDoApp::arquivoManifesto);
    const auto assinatura = lerPequeno(PastaDoApp::arquivoAssinatura);
    if (!manifesto || !assinatura
        || !AssinaturaDoApp::assinaturaConfere(*manifesto, *assinatura, AssinaturaDoApp::chaveEmbutida()))
        co_return kTextoAssinatura;
    const AssinaturaDoApp::TamanhoDeclarado declarado =
        AssinaturaDoApp::tamanhoDeclarado(*manifesto, lerPequeno(PastaDoApp::arquivoTamanhos));
    using Caso = AssinaturaDoApp::TamanhoDeclarado::Caso;
    if (declarado.caso == Caso::invalida)
        co_return kTextoAssinatura;

    // Then the rest, bounded by the signed size (the manifest and its
    // signature on top) and by what the disk can spare, counted as tar goes.
    ExtracaoDePacote::Limites resto;
    resto.manterPermissoes = true;
    resto.recusarNomesAbsolutos = true;
    const qint64 disco = ExtracaoDePacote::limiteNoDisco(trabalho, kSemTeto);
    if (declarado.caso == Caso::ok) {
        const qint64 precisa = declarado.bytes + manifesto->size() + assinatura->size();
        if (precisa > disco)
            co_return QString::fromUtf8("falta espaço no disco para a versão nova (ela ocupa %1 MiB)")
                .arg((precisa >> 20) + 1);
        resto.bytes = precisa;
        resto.entradas = declarado.entradas + 8;
    } else {
        // Published before sizes were declared: the former bound.
        resto.bytes = qMin(disco, ExtracaoDePacote::limiteNoDisco(trabalho));
        resto.entradas = kEntradasDoApp;
    }
    QDir(dentro).removeRecursively();
    const ExtracaoDePacote::Saida s2 = co_await ExtracaoDePacote::extrair(arquivo, trabalho, resto);
    if (!self)
        co_return std::nullopt;
    if (!s2.ok()) {
        recusado(s2);
        // More than the signature covers is not what was signed.
        co_return s2.passouDoLimite && declarado.caso == Caso::ok ? kTextoAssinatura : kTextoAbrir;
    }

    // The app folder takes its place in the staging folder by a rename.
    QDir(appEmEspera()).removeRecursively();
    QFile::remove(appEmEspera());
    const QFileInfo novo(dentro);
    if (!novo.isDir() || novo.isSymLink() || !QDir().rename(dentro, appEmEspera()))
        co_return kTextoCopiar;
    // Nothing staged may point outside the staged folder.
    if (!linksFicamDentro(appEmEspera())) {
        QDir(appEmEspera()).removeRecursively();
        co_return kTextoCopiar;
    }
    co_return std::nullopt;
}

// ------------------------------------------------------------------ install

QString AtualizadorApp::textoDoScript()
{
    // One statement per line: a kill between any two lines leaves a build
    // at the install path (the old one or the new one) and the previous one
    // named by "<install path>.anterior" for the launcher to fall back on.
    const QStringList linhas{
        QStringLiteral("#!/bin/bash"),
        QStringLiteral("# Gerado pelo Quilvo (AtualizadorApp): põe o app novo no lugar com uma troca de link e o abre de novo."),
        QStringLiteral("PID=\"$1\"; DEST=\"$2\"; NOVO=\"$3\"; LANCADOR=\"$4\"; shift 4"),
        QStringLiteral("VERSOES=\"$(dirname \"$DEST\")/.Quilvo-versoes\"; ALVO=\"$VERSOES/$(date +%Y%m%d%H%M%S)-$$\""),
        QStringLiteral("mkdir -p \"$VERSOES\" && mv -T \"$NOVO\" \"$ALVO\" || exit 1"),
        QStringLiteral("if [ -d \"$DEST\" ] && [ ! -L \"$DEST\" ]; then ANTES=\"$VERSOES/anterior-$$\"; else ANTES=\"$(readlink -f \"$DEST\")\"; fi"),
        QStringLiteral("[ -z \"$ANTES\" ] || { ln -sfn \"$ANTES\" \"$DEST.anterior.$$\" && mv -T \"$DEST.anterior.$$\" \"$DEST.anterior\"; }"),
        QStringLiteral("[ -L \"$DEST\" ] || [ ! -d \"$DEST\" ] || mv -T \"$DEST\" \"$ANTES\""),
        QStringLiteral("ln -sfn \"$ALVO\" \"$DEST.$$\" && mv -T \"$DEST.$$\" \"$DEST\" || exit 1"),
        QStringLiteral("for v in \"$VERSOES\"/*; do [ \"$v\" = \"$ALVO\" ] || [ \"$v\" = \"$ANTES\" ] || rm -rf \"$v\"; done"),
        QStringLiteral("kill -TERM \"$PID\" 2>/dev/null"),
        QStringLiteral("for i in $(seq 1 150); do kill -0 \"$PID\" 2>/dev/null || break; sleep 0.2; done"),
        QStringLiteral("[ -x \"$LANCADOR\" ] || LANCADOR=\"$DEST/quilvo\""),
        QStringLiteral("setsid -f \"$LANCADOR\" \"$@\" </dev/null >/dev/null 2>&1"),
    };
    return linhas.join(QLatin1Char('\n'));
}

QString AtualizadorApp::lancador()
{
    // The launcher names itself to the build it starts.
    const QString l = qEnvironmentVariable("QUILVO_LANCADOR");
    return !l.isEmpty() && QFileInfo(l).isExecutable() ? l : QString();
}

void AtualizadorApp::instalar(const ServidorNaTroca &servidor)
{
    if (etapa_.caso != Etapa::Caso::pronta)
        return;
    ++pedidosDeInstalacao;
    if (etapaPostaAMao_)
        return;
    mudarEtapa({Etapa::Caso::instalando, {}});
    const QString destino = pastaDoApp();

    // Remembered before anything is swapped, so the new app knows whether to
    // bring the server back.
    {
        AjustesQuilvo s;
        s.setValue(ChaveDeAjuste::subirServidorAposAtualizar, servidor.rodando && servidor.rodando());
        s.sync();
    }

    // The swap script is written whole or not at all.
    QString erro;
    QSaveFile f(scriptDeTroca());
    const QByteArray texto = textoDoScript().toUtf8();
    if (!QFileInfo(appEmEspera()).isDir())
        erro = QStringLiteral("o app novo não está mais em %1").arg(espera());
    else if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
        erro = Razoes::deArquivo(f.error(), errno);

    // The script outlives us: detached, output on the null device. It
    // switches the install path, then asks this process to end (SIGTERM)
    // and starts the new build with what the person had open.
    qint64 pidDoScript = 0;
    const qint64 versaoNova = versaoDoApp(appEmEspera()).value_or(0);
    const qint64 pid = opcoes_.pid > 0 ? opcoes_.pid : QCoreApplication::applicationPid();
    const QStringList volta = argumentosDaVolta_ ? argumentosDaVolta_() : QStringList();
    if (erro.isEmpty()) {
        QProcess p;
        p.setProgram(QStringLiteral("/bin/bash"));
        p.setArguments(QStringList{scriptDeTroca(), QString::number(pid), destino, appEmEspera(), lancador()} + volta);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        if (!p.startDetached(&pidDoScript))
            erro = Razoes::deProcesso(p.error());
    }

    // Nothing was swapped: the running app stays and says why.
    if (!erro.isEmpty()) {
        falhar(kTextoTroca + erro);
        return;
    }

    // The server stops now; the new app starts it again if it ran.
    if (servidor.parar)
        servidor.parar();

    // This process ends when the script asks (SIGTERM), once the new build
    // is at the install path. Should the script die before that, this copy
    // goes on and says so; should it die after asking, the new build is
    // started from here on the way out (a second start hands over to the
    // first).
    QPointer<AtualizadorApp> self(this);
    auto *vigia = new QTimer(this);
    vigia->setInterval(250);
    connect(vigia, &QTimer::timeout, this, [self, vigia, pidDoScript, destino, versaoNova] {
        if (!self || ::kill(pid_t(pidDoScript), 0) == 0 || errno != ESRCH)
            return;
        vigia->stop();
        vigia->deleteLater();
        // The new build in place: the request to end is on its way.
        if (self->etapa_.caso == Etapa::Caso::instalando && versaoDoApp(destino) != versaoNova)
            self->falhar(kTextoTroca + QStringLiteral("a troca parou no meio; o Quilvo continua nesta versão"));
    });
    vigia->start();
    if (opcoes_.pid <= 0) {
        connect(qApp, &QCoreApplication::aboutToQuit, this, [self, destino, versaoNova, volta] {
            if (!self || self->etapa_.caso != Etapa::Caso::instalando || versaoDoApp(destino) != versaoNova)
                return;
            const QString programa = lancador().isEmpty() ? QDir(destino).filePath(QStringLiteral("quilvo")) : lancador();
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QUILVO_ESPERAR_PID"), QString::number(QCoreApplication::applicationPid()));
            p.setProcessEnvironment(env);
            p.setProgram(programa);
            p.setArguments(volta);
            p.setStandardInputFile(QProcess::nullDevice());
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.startDetached();
        });
    }
}
