#include "Vitrine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QSaveFile>
#include <QVBoxLayout>
#include <memory>

#include "AppState.h"
#include "CartaoLinkDireto.h"
#include "Aparecer.h"
#include "FundoDoTema.h"
#include "Galeria.h"
#include "LinhaAtualizacao.h"
#include "PainelPrincipal.h"
#include "PainelRemoto.h"
#include "SecaoDesenvolvimento.h"
#include "SecaoAjustes.h"
#include "SeletorDePerfil.h"
#include "Superficie.h"
#include "TelaLogin.h"
#include "TemaAtual.h"
#include "Textos.h"

namespace Vitrine {

namespace {

std::unique_ptr<PainelPrincipal> g_janela;

PainelPrincipal *janela(AppState *estado)
{
    if (!g_janela) {
        g_janela = std::make_unique<PainelPrincipal>(estado);
        g_janela->setWindowTitle(QStringLiteral("Quilvo"));
        g_janela->setFixedSize(PainelPrincipal::larguraPadrao, PainelPrincipal::alturaPadrao);
    }
    return g_janela.get();
}

// A themed board holding `conteudo` on a raised card, `largura` wide.
QImage cartao(QWidget *conteudo, int largura)
{
    QWidget quadro;
    auto *v = new QVBoxLayout(&quadro);
    v->setContentsMargins(24, 24, 24, 24);
    v->addWidget(superficie(conteudo, Superficie::elevada, 20));
    v->addStretch(1);
    quadro.setFixedWidth(largura);
    janelaOndrel(&quadro);
    quadro.adjustSize();
    quadro.setFixedHeight(quadro.sizeHint().height());
    return Galeria::renderizar(&quadro);
}

// A themed board holding `conteudo` at its full height, `largura` wide.
QImage inteira(QWidget *conteudo, int largura)
{
    QWidget quadro;
    auto *v = new QVBoxLayout(&quadro);
    v->setContentsMargins(28, 22, 28, 22);
    v->addWidget(conteudo);
    quadro.setFixedWidth(largura);
    janelaOndrel(&quadro);
    quadro.setFixedHeight(quadro.heightForWidth(largura) > 0 ? quadro.heightForWidth(largura)
                                                              : quadro.sizeHint().height());
    return Galeria::renderizar(&quadro);
}

QImage telaLogin(AppState *estado, bool podeVoltar, const std::optional<QString> &erro)
{
    const std::optional<QString> antes = estado->erro();
    estado->setErro(erro);
    auto *tela = new TelaLogin(estado, podeVoltar, [] {});
    tela->campo()->setText(podeVoltar ? QStringLiteral("x") : QString());
    QImage img = cartao(tela, 520);
    estado->setErro(antes);
    return img;
}

struct Estagio {
    QString rotulo;
    Etapa etapa;
    std::optional<PorVir> porVir;
};

QImage linhaAtualizacao(AppState *estado)
{
    const QList<Estagio> estagios{
        {QStringLiteral("emDia (nunca conferido)"), {}, std::nullopt},
        {QStringLiteral("emDia, anunciada em teste"), {}, PorVir{QStringLiteral("43"), QStringLiteral("teste")}},
        {QStringLiteral("emDia, anunciada em rotina"), {}, PorVir{QStringLiteral("43"), QStringLiteral("rotina")}},
        {QStringLiteral("verificando"), {Etapa::Caso::verificando, {}}, std::nullopt},
        {QStringLiteral("baixando"), {Etapa::Caso::baixando, {}}, std::nullopt},
        {QStringLiteral("pronta"), {Etapa::Caso::pronta, QStringLiteral("42")}, std::nullopt},
        {QStringLiteral("instalando"), {Etapa::Caso::instalando, {}}, std::nullopt},
        {QStringLiteral("semPermissao"), {Etapa::Caso::semPermissao, QStringLiteral("42")}, std::nullopt},
        {QStringLiteral("falhou"), {Etapa::Caso::falhou, QStringLiteral("o resumo não confere")}, std::nullopt},
    };
    AtualizadorApp *a = estado->atualizadorApp();
    const Etapa etapaAntes = a->etapa();
    const std::optional<PorVir> porVirAntes = a->porVir();
    QList<QImage> linhas;
    for (const Estagio &e : estagios) {
        a->definirEtapa(e.etapa);
        a->definirPorVir(e.porVir);
        auto *w = new QWidget;
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(10);
        v->addWidget(new Rotulo(e.rotulo));
        v->addWidget(new LinhaAtualizacao(estado, true));
        v->addWidget(new Rotulo(QStringLiteral("forma curta")));
        v->addWidget(new LinhaAtualizacao(estado, false));
        linhas << cartao(w, 560);
    }
    a->definirEtapa(etapaAntes);
    a->definirPorVir(porVirAntes);

    // Three columns of cards on the theme's page colour.
    const int colunas = 3;
    const QSize celula(linhas.first().width() / linhas.first().devicePixelRatio(), 0);
    int alturaMax = 0;
    for (const QImage &i : linhas)
        alturaMax = std::max(alturaMax, int(i.height() / i.devicePixelRatio()));
    const int nLinhas = int((linhas.size() + colunas - 1) / colunas);
    QImage quadro(celula.width() * colunas, alturaMax * nLinhas, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&quadro);
    FundoDoTema::pintar(p, quadro.rect(), TemaAtual::atual());
    for (int i = 0; i < linhas.size(); ++i)
        p.drawImage(QPoint((i % colunas) * celula.width(), (i / colunas) * alturaMax), linhas[i]);
    return quadro;
}

// The direct-link card with fixed addresses (the machine that renders has
// its own), QR shown in the full form.
QImage linkDireto(AppState *estado, bool compacto)
{
    auto *c = new CartaoLinkDireto(estado, compacto);
    c->fixarEnderecos(QStringLiteral("https://estudio-som.local:1441/"), QStringLiteral("http://192.168.1.20:1440/"));
    c->setVerQr(!compacto);
    return cartao(c, compacto ? 380 : 520);
}

// The overview in another profile (the window shows the stored one).
QImage visaoGeralNoPerfil(AppState *estado, Perfil perfil)
{
    const Perfil antes = estado->perfil();
    estado->setPerfil(perfil);
    QImage img = secao(estado, QStringLiteral("geral"));
    estado->setPerfil(antes);
    return img;
}

bool gravar(const QImage &img, const QString &caminho)
{
    QSaveFile f(caminho);
    return f.open(QIODevice::WriteOnly) && img.save(&f, "PNG") && f.commit();
}

} // namespace

QList<Cena> cenas()
{
    return {
        {QStringLiteral("login-primeiro"), [](AppState *e) { return telaLogin(e, false, std::nullopt); }},
        {QStringLiteral("login-troca-recusada"),
         [](AppState *e) {
             return telaLogin(e, true, QStringLiteral("Servidor respondeu 401: token desconhecido"));
         }},
        {QStringLiteral("linha-atualizacao"), [](AppState *e) { return linhaAtualizacao(e); }},
        // The settings are taller than the window: all of them, once.
        {QStringLiteral("ajustes-inteira"), [](AppState *e) { return inteira(new SecaoAjustes(e), 830); }},
        {QStringLiteral("ajustes-trocando-token"),
         [](AppState *e) {
             auto *s = new SecaoAjustes(e);
             s->setTrocandoToken(true);
             return inteira(s, 830);
         }},
        {QStringLiteral("link-direto"), [](AppState *e) { return linkDireto(e, false); }},
        {QStringLiteral("visao-geral-gestao"), [](AppState *e) { return visaoGeralNoPerfil(e, Perfil::gestao); }},
        {QStringLiteral("visao-geral-tecnico"), [](AppState *e) { return visaoGeralNoPerfil(e, Perfil::tecnico); }},
        {QStringLiteral("link-direto-compacto"), [](AppState *e) { return linkDireto(e, true); }},
        // The remote panel, whole (taller than the window).
        {QStringLiteral("desenvolvimento-inteira"), [](AppState *e) { return inteira(new SecaoDesenvolvimento(e), 900); }},
    };
}

QImage secao(AppState *estado, const QString &nome)
{
    PainelPrincipal *j = janela(estado);
    estado->setSecaoPainel(Secoes::secaoDeTexto(nome).value_or(SecaoPainel::geral));
    j->concluirEntrada();
    for (SeletorDePerfil *s : j->findChildren<SeletorDePerfil *>())
        s->concluirMovimento();
    QImage img = Galeria::renderizar(j);
    return img;
}

void prepararPainel()
{
    if (qEnvironmentVariableIsEmpty("QUILVO_PAINEL_URL"))
        return;
    PainelRemoto *p = PainelRemoto::compartilhado();
    const auto esperarAte = [](const std::function<bool()> &pronto, int ms) {
        QElapsedTimer t;
        t.start();
        while (!pronto() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    const auto &bancada = AppState::bancada();
    p->entrar(bancada ? bancada->token : QString());
    esperarAte([p] { return p->situacao().caso != Situacao::Caso::entrando; }, 15000);
    if (!p->admin())
        return;
    esperarAte([p] { return p->linhas().size() >= 30 && p->conferidoEm(); }, 8000);
    if (p->falas().isEmpty())
        p->perguntar(QStringLiteral("Onde mora o contador do ensaio?"));
    esperarAte([p] { return !p->falas().isEmpty() && !p->respondendo() && !p->enviando(); }, 15000);
}

QStringList salvarTudo(AppState *estado, const QStringList &temas, const QString &pasta)
{
    QStringList escritos;
    QDir().mkpath(pasta);
    const SecaoPainel antes = estado->secaoPainel();
    for (const QString &tema : temas) {
        estado->escolherTema(tema);
        TemaAtual::instancia()->definirTemaId(tema);
        for (SecaoPainel s : PainelPrincipal::todasAsSecoes()) {
            const QString nome = QStringLiteral("secao-%1-%2.png").arg(Secoes::textoDaSecao(s), tema);
            const QString caminho = QDir(pasta).filePath(nome);
            if (gravar(secao(estado, Secoes::textoDaSecao(s)), caminho))
                escritos << caminho;
        }
        for (const Cena &c : cenas()) {
            const QString caminho = QDir(pasta).filePath(QStringLiteral("%1-%2.png").arg(c.nome, tema));
            if (gravar(c.desenhar(estado), caminho))
                escritos << caminho;
        }
    }
    estado->setSecaoPainel(antes);
    g_janela.reset();
    return escritos;
}

} // namespace Vitrine
