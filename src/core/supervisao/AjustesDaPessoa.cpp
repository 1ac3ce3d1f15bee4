#include "core/supervisao/AjustesDaPessoa.h"

#include "core/atualizacao/PastaDoApp.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/KeychainStore.h"
#include "core/supervisao/TokenStore.h"
#include "plataforma/Ajustes.h"
#include "plataforma/ItemDeLogin.h"
#include "plataforma/Plataforma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPointer>
#include <QScopeGuard>

namespace {

const QString urlPadrao = QStringLiteral("http://localhost:1440");
const QString temaPadrao = QStringLiteral("theme-apple-dark");
const QString nomeItemDeLogin = QStringLiteral("quilvo");

namespace chave = ChaveDeAjuste;

std::optional<AjustesDaPessoa::Bancada> lerBancada()
{
    const QByteArray token = qgetenv("QUILVO_BANCADA_TOKEN");
    if (token.isEmpty())
        return std::nullopt;
    AjustesDaPessoa::Bancada b;
    b.token = QString::fromUtf8(token);
    b.url = qEnvironmentVariableIsSet("QUILVO_BANCADA_URL") ? qEnvironmentVariable("QUILVO_BANCADA_URL")
                                                            : QStringLiteral("http://localhost:1442");
    return b;
}

std::optional<AjustesDaPessoa::Bancada> &bancadaGuardada()
{
    static std::optional<AjustesDaPessoa::Bancada> b = lerBancada();
    return b;
}

// A text that parses as an absolute address, or none.
std::optional<QUrl> endereco(const QString &texto)
{
    const QUrl u(texto, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
        return std::nullopt;
    return u;
}

void gravar(const QString &k, const QVariant &v)
{
    AjustesQuilvo s;
    s.setValue(k, v);
}

} // namespace

const std::optional<AjustesDaPessoa::Bancada> &AjustesDaPessoa::bancada() { return bancadaGuardada(); }

void AjustesDaPessoa::recalcularBancadaParaTestes() { bancadaGuardada() = lerBancada(); }

AjustesDaPessoa::AjustesDaPessoa(QObject *parent) : QObject(parent)
{
    AjustesQuilvo s;
    const auto &b = bancada();

    // Where the server lives, how to reach it and with which token (a bench
    // run brings its own address and token).
    pastaRepo_ = Ajustes::texto(s, chave::pastaRepo).value_or(Plataforma::pastaServidorGerenciada());
    baseURLTexto_ = Ajustes::texto(s, chave::baseURL).value_or(urlPadrao);
    if (b) {
        token_ = b->token;
        baseURLTexto_ = b->url;
    } else {
        token_ = TokenStore::ler();
    }

    // The person's choices as stored.
    iniciarServidorAutomaticamente_ =
        b ? false : Ajustes::booleano(s, chave::iniciarServidorAutomaticamente).value_or(true);
    abrirComSistema_ = ItemDeLogin::habilitado(nomeItemDeLogin);
    mostrarLuzAtividade_ = Ajustes::booleano(s, chave::mostrarLuzAtividade).value_or(true);
    mostrarNotificacoes_ = Ajustes::booleano(s, chave::mostrarNotificacoes).value_or(true);
    temaId_ = Ajustes::texto(s, chave::tema).value_or(temaPadrao);
    perfil_ = Secoes::perfilDeTexto(Ajustes::texto(s, chave::perfil).value_or(QString()));
    tokenProtegido_ = Ajustes::booleano(s, chave::tokenNoKeychain).value_or(false);
    paradoPelaPessoa_ = !b && Ajustes::booleano(s, chave::servidorParadoPelaPessoa).value_or(false);
    // The main window opens on the last section used; an unknown name opens
    // the overview.
    secaoPainel_ =
        Secoes::secaoDeTexto(Ajustes::texto(s, chave::secaoPainel).value_or(QString())).value_or(SecaoPainel::geral);
    // A bench run may pin the theme too, without storing it.
    if (b && qEnvironmentVariableIsSet("QUILVO_BANCADA_TEMA"))
        temaId_ = qEnvironmentVariable("QUILVO_BANCADA_TEMA");
}

QString AjustesDaPessoa::lancador()
{
    // An installed Quilvo (its app folder) keeps its path across its own
    // updates, which swap the folder in place.
    if (const QString pasta = PastaDoApp::doProcessoAtual(); !pasta.isEmpty())
        return QDir(pasta).filePath(PastaDoApp::executavel(pasta));
    // A development build: the installed launcher on PATH, when it leads to
    // an app folder.
    const QString noPath = QStandardPaths::findExecutable(QStringLiteral("quilvo"));
    if (!noPath.isEmpty() && PastaDoApp::versao(QFileInfo(QFileInfo(noPath).canonicalFilePath()).absolutePath()))
        return noPath;
    return QCoreApplication::applicationFilePath();
}

QUrl AjustesDaPessoa::baseURL() const { return endereco(baseURLTexto_).value_or(QUrl(urlPadrao)); }

bool AjustesDaPessoa::retirarSubidaAposAtualizar()
{
    AjustesQuilvo s;
    if (!Ajustes::booleano(s, chave::subirServidorAposAtualizar).value_or(false))
        return false;
    s.remove(chave::subirServidorAposAtualizar);
    return true;
}

// ---- setters with their persistence rules ----

void AjustesDaPessoa::setPastaRepo(const QString &v)
{
    if (pastaRepo_ == v)
        return;
    pastaRepo_ = v;
    if (!bancada())
        gravar(chave::pastaRepo, v);
    emit pastaRepoChanged();
}

void AjustesDaPessoa::setBaseURLTexto(const QString &v)
{
    if (baseURLTexto_ == v)
        return;
    baseURLTexto_ = v;
    if (!bancada())
        gravar(chave::baseURL, v);
    emit baseURLTextoChanged();
}

void AjustesDaPessoa::setToken(const QString &v)
{
    if (token_ == v)
        return;
    token_ = v;
    if (!bancada())
        TokenStore::salvar(v);
    emit tokenChanged();
}

void AjustesDaPessoa::setIniciarServidorAutomaticamente(bool v)
{
    if (iniciarServidorAutomaticamente_ == v)
        return;
    iniciarServidorAutomaticamente_ = v;
    gravar(chave::iniciarServidorAutomaticamente, v);
    emit iniciarServidorAutomaticamenteChanged();
}

void AjustesDaPessoa::setAbrirComSistema(bool v)
{
    // A new try by the person clears the reason of the last refusal.
    if (erroItemDeLogin_) {
        erroItemDeLogin_.reset();
        emit erroItemDeLoginChanged();
    }
    if (abrirComSistema_ == v)
        return;
    abrirComSistema_ = v;
    emit abrirComSistemaChanged();

    const bool habilitado = ItemDeLogin::habilitado(nomeItemDeLogin);
    if (v == habilitado)
        return;
    const std::optional<QString> falha = v
        ? ItemDeLogin::registrar(nomeItemDeLogin, {QStringLiteral("Quilvo"), QStringLiteral("Cuida do servidor local do set"),
                                                   QStringLiteral("quilvo"), lancador()})
        : ItemDeLogin::desregistrar(nomeItemDeLogin);
    if (!falha)
        return;
    // The switch goes back to what the desktop really has; the reason stays
    // beside it (a poll never clears it).
    abrirComSistema_ = ItemDeLogin::habilitado(nomeItemDeLogin);
    erroItemDeLogin_ = QStringLiteral("Não consegui mudar abertura automática: ") + *falha;
    emit abrirComSistemaChanged();
    emit erroItemDeLoginChanged();
}

void AjustesDaPessoa::setMostrarLuzAtividade(bool v)
{
    if (mostrarLuzAtividade_ == v)
        return;
    mostrarLuzAtividade_ = v;
    gravar(chave::mostrarLuzAtividade, v);
    emit mostrarLuzAtividadeChanged();
}

void AjustesDaPessoa::setMostrarNotificacoes(bool v)
{
    if (mostrarNotificacoes_ == v)
        return;
    mostrarNotificacoes_ = v;
    gravar(chave::mostrarNotificacoes, v);
    emit mostrarNotificacoesChanged();
}

void AjustesDaPessoa::setTemaId(const QString &v)
{
    if (temaId_ == v)
        return;
    temaId_ = v;
    if (!bancada())
        gravar(chave::tema, v);
    emit temaIdChanged();
}

void AjustesDaPessoa::setSecaoPainel(SecaoPainel v)
{
    if (secaoPainel_ == v)
        return;
    secaoPainel_ = v;
    if (!bancada())
        gravar(chave::secaoPainel, Secoes::textoDaSecao(v));
    emit secaoPainelChanged();
}

void AjustesDaPessoa::setPerfil(Perfil v)
{
    if (perfil_ == v)
        return;
    perfil_ = v;
    if (!bancada())
        gravar(chave::perfil, Secoes::textoDoPerfil(v));
    emit perfilChanged();
}

void AjustesDaPessoa::setParadoPelaPessoa(bool v)
{
    if (paradoPelaPessoa_ == v)
        return;
    paradoPelaPessoa_ = v;
    if (!bancada()) {
        AjustesQuilvo s;
        if (v)
            s.setValue(chave::servidorParadoPelaPessoa, true);
        else
            s.remove(chave::servidorParadoPelaPessoa);
    }
    emit paradoPelaPessoaChanged();
}

// ---- the token's protection ----

void AjustesDaPessoa::setTokenProtegido(bool v)
{
    if (bancada()) {
        // The workbench's token is pinned and never stored.
        if (tokenProtegido_ == v)
            return;
        tokenProtegido_ = v;
        emit tokenProtegidoChanged();
        return;
    }
    if (!v && esperandoChaveiro_) {
        desistirDoChaveiro();
        return;
    }
    if (tokenProtegido_ == v || esperandoChaveiro_)
        return;
    if (!v) {
        const std::optional<QString> falha = TokenStore::voltarAoArquivo(token_);
        if (!falha)
            tokenProtegido_ = false;
        setChaveiro(false, falha);
        // Also on a failure, so a switch already moved by the person goes back.
        emit tokenProtegidoChanged();
        return;
    }
    if (token_.isEmpty()) {
        // Nothing to move: no item is written and no file is left.
        TokenStore::concluirProtecao();
        tokenProtegido_ = true;
        setChaveiro(false, std::nullopt);
        emit tokenProtegidoChanged();
        return;
    }
    setChaveiro(true, std::nullopt);
    protegerNoChaveiro(++tentativaDoChaveiro_);
}

void AjustesDaPessoa::desistirDoChaveiro()
{
    // The keyring's write cannot be called off; it ends on its own, and a
    // copy it leaves there is removed then (protegerNoChaveiro).
    if (esperandoChaveiro_)
        setChaveiro(false, QString::fromUtf8("Você desistiu de esperar o chaveiro. O token continua no arquivo."));
}

void AjustesDaPessoa::setChaveiro(bool esperando, const std::optional<QString> &falha)
{
    if (esperandoChaveiro_ == esperando && falhaDoChaveiro_ == falha)
        return;
    esperandoChaveiro_ = esperando;
    falhaDoChaveiro_ = falha;
    emit chaveiroChanged();
}

QCoro::Task<> AjustesDaPessoa::protegerNoChaveiro(quint64 tentativa)
{
    QPointer<AjustesDaPessoa> self(this);
    const auto atual = [&self, tentativa] {
        return self && self->esperandoChaveiro_ && self->tentativaDoChaveiro_ == tentativa;
    };
    std::optional<QString> falha;
    // Whatever way this attempt ends, it stops waiting.
    const auto fim = qScopeGuard([&] {
        if (atual())
            self->setChaveiro(false, falha);
    });

    QString escrito = self->token_;
    for (;;) {
        auto gravacao = KeychainStore::gravar(escrito);
        falha = co_await gravacao;
        if (!atual()) {
            // Given up (or the settings are gone) while the keyring asked: a
            // copy written since then does not stay there while the token
            // lives in the file. An attempt that waits now writes its own.
            if (!falha && !TokenStore::modoProtegido() && !(self && self->esperandoChaveiro_))
                KeychainStore::apagarEmSegundoPlano();
            co_return;
        }
        if (falha || self->token_ == escrito)
            break;
        // The token was switched or forgotten meanwhile: the current one moves.
        if (self->token_.isEmpty()) {
            KeychainStore::apagarEmSegundoPlano();
            break;
        }
        escrito = self->token_;
    }
    if (falha) {
        falha = *falha + QString::fromUtf8(" O token continua no arquivo.");
        co_return;
    }
    TokenStore::concluirProtecao();
    self->tokenProtegido_ = true;
    self->setChaveiro(false, std::nullopt);
    emit self->tokenProtegidoChanged();
}
