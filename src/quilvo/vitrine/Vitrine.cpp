#include "quilvo/vitrine/Vitrine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QLineEdit>
#include <QPainter>
#include <QSaveFile>
#include <QVBoxLayout>
#include <memory>

#include "core/admin/AcoesDosProjetos.h"
#include "quilvo/ui/componentes/CampoDeTexto.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/admin/AcoesDasPessoas.h"
#include "quilvo/ui/secoes/SecaoPessoas.h"
#include "quilvo/ui/secoes/SecaoProjetos.h"
#include "core/admin/AcoesDaRede.h"
#include "quilvo/ui/secoes/SecaoRede.h"
#include "quilvo/ui/componentes/SeletorSegmentado.h"
#include "quilvo/ui/bandeja/IndicadorDaBandeja.h"
#include "quilvo/ui/bandeja/SemBandeja.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "quilvo/ui/bandeja/ConteudoDaBandeja.h"
#include "quilvo/ui/bandeja/JanelaFlutuanteDaBandeja.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "quilvo/ui/secoes/CartaoLinkDireto.h"
#include "ondrel/Aparecer.h"
#include "ondrel/FundoDoTema.h"
#include "galeria/Galeria.h"
#include "quilvo/ui/janela/LinhaAtualizacao.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "core/painel/PainelRemoto.h"
#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"
#include "quilvo/ui/secoes/SecaoAjustes.h"
#include "quilvo/ui/janela/SeletorDePerfil.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/janela/TelaLogin.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"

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

// The note a desktop without a tray gets once, as the desktop shows it.
QImage semBandeja()
{
    QMessageBox nota(QMessageBox::Information, SemBandeja::titulo(), SemBandeja::texto(), QMessageBox::Ok);
    TextoDeFora::simples(&nota);
    nota.adjustSize();
    return Galeria::renderizar(&nota);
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

// Runs the event loop until `pronto` (or `ms` pass).
void esperarAte(const std::function<bool()> &pronto, int ms)
{
    QElapsedTimer r;
    r.start();
    while (!pronto() && r.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
}

// The projects tab grouped by núcleo, archived projects shown.
QImage projetosPorNucleo(AppState *estado)
{
    auto *tab = new SecaoProjetos(estado);
    tab->acoes()->setModo(ModoVisualizacao::nucleo);
    tab->acoes()->setMostrarArquivados(true);
    tab->acoes()->setNovoNucleo(QStringLiteral("  C28"));
    return cartao(tab, 900);
}

// The projects tab after a refused action: a núcleo whose name is taken.
QImage projetosFalha(AppState *estado)
{
    auto *tab = new SecaoProjetos(estado);
    if (estado->escopo() && !estado->escopo()->nucleos.isEmpty()) {
        tab->acoes()->setNovoNucleo(estado->escopo()->nucleos.first().nome);
        bool fim = false;
        auto criar = [&]() -> QCoro::Task<> {
            co_await tab->acoes()->criarNucleo();
            fim = true;
        };
        auto t = criar();
        esperarAte([&] { return fim; }, 10000);
    }
    return cartao(tab, 900);
}

// The deletion question over the projects tab.
QImage projetosApagar(AppState *estado)
{
    SecaoProjetos tab(estado);
    janelaOndrel(&tab);
    if (!estado->escopo() || estado->escopo()->projetos.isEmpty())
        return {};
    tab.acoes()->pedirApagar(estado->escopo()->projetos.first());
    QMessageBox *caixa = tab.confirmacao();
    if (!caixa)
        return {};
    QImage img = Galeria::renderizar(caixa);
    tab.acoes()->cancelarApagar();
    return img;
}

// The token tab with a name, some ticks and a token issued by the server.
QImage pessoasEmitido(AppState *estado)
{
    auto *tab = new SecaoPessoas(estado);
    if (estado->escopo()) {
        const EscopoDisponivel &e = *estado->escopo();
        if (!e.produtoras.isEmpty())
            tab->emissao()->marcar(QStringLiteral("produtora:") + e.produtoras.first().id, true);
        for (const ProjetoResumo &p : e.projetos)
            if (!p.arquivado) {
                tab->emissao()->marcar(QStringLiteral("projeto:") + p.id, true);
                break;
            }
    }
    tab->emissao()->setNome(QStringLiteral("BpFulanoTeste"));
    tab->campoNome()->setText(QStringLiteral("BpFulanoTeste"));
    bool fim = false;
    auto emitir = [&]() -> QCoro::Task<> {
        co_await tab->emissao()->emitir();
        fim = true;
    };
    auto t = emitir();
    esperarAte([&] { return fim; }, 10000);
    return cartao(tab, 760);
}

// The network tab once every Quilvo answered or ran out of time, with the
// last Quilvo pinned by hand (the pin is handed back afterwards).
QImage redeMedida(AppState *estado)
{
    auto *tab = new SecaoRede(estado);
    const QList<QuilvoInfo> rede = tab->medicao()->rede();
    const bool fixar = tab->medicao()->podeEscolher() && rede.size() > 2;
    auto pedir = [&](std::optional<QString> no) {
        bool fim = false;
        auto tarefa = [&]() -> QCoro::Task<> {
            co_await tab->medicao()->escolher(no);
            fim = true;
        };
        auto t = tarefa();
        esperarAte([&] { return fim; }, 5000);
    };
    if (fixar) {
        pedir(rede.last().nodeId);
        esperarAte([&] { return tab->linha(rede.last().nodeId) && tab->medicao()->rede().last().fixado; }, 5000);
    }
    QWidget quadro;
    auto *v = new QVBoxLayout(&quadro);
    v->addWidget(superficie(tab, Superficie::elevada, 20));
    quadro.setFixedWidth(820);
    janelaOndrel(&quadro);
    quadro.show();
    esperarAte([tab] { return !tab->medicao()->medindo(); }, 8000);
    quadro.adjustSize();
    QImage img = Galeria::renderizar(&quadro);
    if (fixar)
        pedir(std::nullopt);
    return img;
}

// A stretch of desktop with the tray panel open on it: a wallpaper, the
// panel's sheet, and its content for the profile.
class MesaDaBandeja : public QWidget {
public:
    explicit MesaDaBandeja(QWidget *conteudo)
    {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(margem, margem, margem, margem);
        v->addWidget(conteudo);
        m_conteudo = conteudo;
        TemaAtual::seguir(this);
    }
    static constexpr int margem = 36;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient fundo(0, 0, width(), height());
        fundo.setColorAt(0, QColor(38, 70, 110));
        fundo.setColorAt(0.55, QColor(120, 84, 140));
        fundo.setColorAt(1, QColor(214, 140, 96));
        p.fillRect(rect(), fundo);
        JanelaFlutuanteDaBandeja::pintarFundo(p, m_conteudo->geometry(), TemaAtual::atual());
    }

private:
    QWidget *m_conteudo;
};

QImage bandeja(AppState *estado, Perfil perfil)
{
    const Perfil antes = estado->perfil();
    estado->setPerfil(perfil);
    auto *c = new ConteudoDaBandeja(estado, true);
    MesaDaBandeja mesa(c);
    // Measured once shown: the chips lay out only then.
    mesa.show();
    QApplication::processEvents();
    mesa.setFixedSize(c->sizeHint() + QSize(2 * MesaDaBandeja::margem, 2 * MesaDaBandeja::margem));
    for (SeletorDePerfil *s : mesa.findChildren<SeletorDePerfil *>())
        s->concluirMovimento();
    QImage img = Galeria::renderizar(&mesa);
    mesa.hide();
    estado->setPerfil(antes);
    return img;
}

// The panel while nobody is logged in: the first login form on the sheet,
// as the panel shows it (the vitrine itself always has a pinned token).
QImage bandejaLogin(AppState *estado)
{
    auto *caixa = new QWidget;
    auto *l = new QVBoxLayout(caixa);
    l->setContentsMargins(ConteudoDaBandeja::margemDoLogin, ConteudoDaBandeja::margemDoLogin,
                          ConteudoDaBandeja::margemDoLogin, ConteudoDaBandeja::margemDoLogin);
    auto *t = new TelaLogin(estado, false);
    t->setFixedWidth(ConteudoDaBandeja::larguraDoLogin);
    l->addWidget(t);
    MesaDaBandeja mesa(caixa);
    mesa.show();
    QApplication::processEvents();
    mesa.setFixedSize(caixa->sizeHint() + QSize(2 * MesaDaBandeja::margem, 2 * MesaDaBandeja::margem));
    QImage img = Galeria::renderizar(&mesa);
    mesa.hide();
    return img;
}

// The tray icon in every light state, on a dark and on a light bar, at tray
// size and magnified eight times; then glowing, and with the light off.
QImage iconeDaBarra()
{
    struct Caso {
        QString rotulo;
        IndicadorDaBandeja::Aspecto aspecto;
    };
    QList<Caso> casos;
    const QList<std::pair<QString, EstadoIcone>> estados{
        {QStringLiteral("funcionando"), EstadoIcone::funcionando},
        {QStringLiteral("parado"), EstadoIcone::parado},
        {QStringLiteral("conectando"), EstadoIcone::conectando},
        {QStringLiteral("atualizando"), EstadoIcone::atualizando},
        {QStringLiteral("atualizacaoPendente"), EstadoIcone::atualizacaoPendente},
        {QStringLiteral("versaoAnunciada"), EstadoIcone::versaoAnunciada}};
    for (const auto &[nome, e] : estados) {
        IndicadorDaBandeja::Aspecto a;
        a.luz = LuzAtividade::aparencia(e);
        casos << Caso{nome, a};
    }
    IndicadorDaBandeja::Aspecto brilhando;
    brilhando.luz = LuzAtividade::aparencia(EstadoIcone::funcionando);
    brilhando.brilho = 1;
    casos << Caso{QStringLiteral("brilhando"), brilhando};
    IndicadorDaBandeja::Aspecto apagada;
    apagada.mostrarLuz = false;
    casos << Caso{QStringLiteral("luz desligada"), apagada};

    const int celula = 200, grande = 176, pequeno = 22;
    const qreal dpr = 2;
    QImage img(QSize(celula * int(casos.size()), 2 * (grande + pequeno + 70)) * dpr,
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int faixa = grande + pequeno + 70;
    for (int linha = 0; linha < 2; ++linha) {
        const bool escuro = linha == 0;
        p.fillRect(QRect(0, linha * faixa, img.width(), faixa), escuro ? QColor(28, 28, 30) : QColor(236, 236, 238));
        for (int i = 0; i < casos.size(); ++i) {
            IndicadorDaBandeja::Aspecto a = casos[i].aspecto;
            a.tracoClaro = escuro;
            const int x = i * celula + (celula - grande) / 2, y = linha * faixa + 12;
            IndicadorDaBandeja::pintar(p, QRectF(x, y, grande, grande), a);
            p.drawPixmap(QPoint(i * celula + (celula - pequeno) / 2, y + grande + 8),
                         IndicadorDaBandeja::desenhar(pequeno, dpr, a));
            p.setPen(escuro ? QColor(220, 220, 224) : QColor(40, 40, 44));
            p.setFont(Tipografia::legenda());
            p.drawText(QRect(i * celula, y + grande + pequeno + 14, celula, 24), Qt::AlignCenter, casos[i].rotulo);
        }
    }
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
         [](AppState *e) { return telaLogin(e, true, QStringLiteral("Servidor respondeu 401: token desconhecido")); }},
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
        {QStringLiteral("projetos-por-nucleo"), [](AppState *e) { return projetosPorNucleo(e); }},
        {QStringLiteral("projetos-apagar"), [](AppState *e) { return projetosApagar(e); }},
        {QStringLiteral("projetos-falha"), [](AppState *e) { return projetosFalha(e); }},
        {QStringLiteral("pessoas-emitido"), [](AppState *e) { return pessoasEmitido(e); }},
        {QStringLiteral("rede-medida"), [](AppState *e) { return redeMedida(e); }},
        {QStringLiteral("bolso-set"), [](AppState *e) { return bandeja(e, Perfil::set); }},
        {QStringLiteral("bolso-gestao"), [](AppState *e) { return bandeja(e, Perfil::gestao); }},
        {QStringLiteral("bolso-tecnico"), [](AppState *e) { return bandeja(e, Perfil::tecnico); }},
        {QStringLiteral("bolso-login"), [](AppState *e) { return bandejaLogin(e); }},
        {QStringLiteral("icone-da-barra"), [](AppState *) { return iconeDaBarra(); }},
        {QStringLiteral("sem-bandeja"), [](AppState *) { return semBandeja(); }},
        // The remote panel, whole (taller than the window).
        {QStringLiteral("desenvolvimento-inteira"),
         [](AppState *e) { return inteira(new SecaoDesenvolvimento(e), 900); }},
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

QStringList salvarTudo(AppState *estado, const QStringList &temas, const QString &pasta, const QStringList &so)
{
    auto escolhida = [&so](const QString &nome) {
        return so.isEmpty() || std::any_of(so.begin(), so.end(), [&](const QString &p) { return nome.startsWith(p); });
    };
    QStringList escritos;
    QDir().mkpath(pasta);
    const SecaoPainel antes = estado->secaoPainel();
    for (const QString &tema : temas) {
        estado->escolherTema(tema);
        TemaAtual::instancia()->definirTemaId(tema);
        for (SecaoPainel s : PainelPrincipal::todasAsSecoes()) {
            if (!so.isEmpty())
                break;
            const QString nome = QStringLiteral("secao-%1-%2.png").arg(Secoes::textoDaSecao(s), tema);
            const QString caminho = QDir(pasta).filePath(nome);
            if (gravar(secao(estado, Secoes::textoDaSecao(s)), caminho))
                escritos << caminho;
        }
        for (const Cena &c : cenas()) {
            if (!escolhida(c.nome))
                continue;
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
