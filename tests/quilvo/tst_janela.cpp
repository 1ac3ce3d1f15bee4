// Quilvo's main window and the views it is built from, offscreen, against
// the stand-in local server: one window for many opens, sections, the
// "Gestão" group, settings bindings, the login screen, the diary, the profile
// selector and the update row.
#include "Ambiente.h"
#include "EstadoDeTeste.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "quilvo/ui/secoes/AmostraDeTema.h"
#include "core/supervisao/AppState.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/supervisao/ServerProcess.h"
#include "ondrel/BotaoOndrel.h"
#include "ondrel/EfeitoOndrel.h"
#include "quilvo/ui/janela/GerenciadorJanelas.h"
#include "quilvo/ui/componentes/GradeAdaptativa.h"
#include "quilvo/ui/componentes/Interruptor.h"
#include "plataforma/ItemDeLogin.h"
#include "core/atualizacao/AssinaturaDoApp.h"
#include "quilvo/ui/janela/LinhaAtualizacao.h"
#include "quilvo/ui/secoes/SecaoDiario.h"
#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"
#include "ondrel/OndrelFontes.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "plataforma/Plataforma.h"
#include "quilvo/ui/secoes/SecaoAjustes.h"
#include "quilvo/ui/janela/SeletorDePerfil.h"
#include "ServidorLocal.h"
#include "quilvo/ui/janela/TelaLogin.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/componentes/TextoDeFora.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(Etapa::Caso)

namespace {

QString portaMorta() { return QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()); }

QStringList caminhosPedidos(ServidorLocal &s)
{
    QStringList r;
    for (const QJsonValue &v : s.controleGet(QStringLiteral("requisicoes")).value("requisicoes").toArray())
        r << v.toObject().value("caminho").toString();
    return r;
}

// No widget under `raiz` names the token in its title, accessible name or text.
void semToken(QWidget *raiz, const QString &token)
{
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos << raiz;
    for (QWidget *w : todos) {
        QVERIFY2(!w->windowTitle().contains(token), qPrintable(w->objectName()));
        QVERIFY2(!w->accessibleName().contains(token), qPrintable(w->objectName()));
        QVERIFY2(!w->accessibleDescription().contains(token), qPrintable(w->objectName()));
        if (auto *l = qobject_cast<QLabel *>(w))
            QVERIFY2(!l->text().contains(token), qPrintable(l->text()));
        if (auto *t = qobject_cast<Texto *>(w))
            QVERIFY2(!t->texto().contains(token), qPrintable(t->texto()));
        if (auto *c = qobject_cast<QLineEdit *>(w))
            QVERIFY(c->echoMode() == QLineEdit::Password || !c->text().contains(token));
    }
}

} // namespace

class TesteJanela : public QObject {
    Q_OBJECT

    QTemporaryDir recursos;

private slots:
    // Painting must never trip Qt's painter checks (nested effects do).
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|paint device"))); }

    void initTestCase()
    {
        OndrelFontes::registrar();
        QVERIFY(Ambiente::recursosComNodeDoSistema(recursos.path())); // the shipped runtime is the system's node
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
    }

    // ---- pure rules ----

    void linhaDaEtapa_data()
    {
        QTest::addColumn<Etapa::Caso>("caso");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("porVirEtapa"); // empty: no announcement
        QTest::addColumn<bool>("completa");
        QTest::addColumn<QString>("texto"); // empty: silent
        QTest::addColumn<int>("papel");
        using C = Etapa::Caso;
        using P = PapelDeCor;
        const QString pronta =
            QString::fromUtf8("Versão 42 pronta — instala sozinha quando nada estiver rodando no set");
        const QString sem = QString::fromUtf8("Versão 42 baixada, mas esta pasta não aceita a troca automática");
        const QString teste =
            QString::fromUtf8("Versão 43 no app-teste — o Quilvo se atualiza sozinho quando ela for publicada");
        const QString rotina =
            QString::fromUtf8("Versão 43 nas checagens finais — o Quilvo se atualiza sozinho quando ela for publicada");
        for (bool completa : {true, false}) {
            const char *f = completa ? "completa" : "curta";
            QTest::addRow("pronta %s", f) << C::pronta << "42"
                                          << "" << completa << pronta << int(P::laranja);
            QTest::addRow("semPermissao %s", f) << C::semPermissao << "42"
                                                << "" << completa << sem << int(P::laranja);
            QTest::addRow("baixando %s", f)
                << C::baixando << ""
                << "" << completa << QString::fromUtf8("Baixando a versão nova…") << int(P::azul);
            QTest::addRow("instalando %s", f)
                << C::instalando << ""
                << "" << completa << QString::fromUtf8("Instalando — o Quilvo volta em instantes") << int(P::azul);
            QTest::addRow("anunciada teste %s", f) << C::emDia << ""
                                                   << "teste" << completa << teste << int(P::laranja);
            QTest::addRow("anunciada rotina %s", f) << C::emDia << ""
                                                    << "rotina" << completa << rotina << int(P::laranja);
            QTest::addRow("anunciada Teste %s", f) << C::emDia << ""
                                                   << "Teste" << completa << QString(rotina) << int(P::laranja);
        }
        QTest::addRow("falhou completa") << C::falhou << "sem rede"
                                         << "" << true << QString::fromUtf8("Não deu para atualizar: sem rede")
                                         << int(P::laranja);
        QTest::addRow("falhou curta") << C::falhou << "sem rede"
                                      << "" << false << "" << 0;
        QTest::addRow("verificando completa")
            << C::verificando << ""
            << "" << true << QString::fromUtf8("Conferindo a versão publicada…") << int(P::textoSec);
        QTest::addRow("verificando curta") << C::verificando << ""
                                           << "" << false << "" << 0;
        QTest::addRow("em dia completa") << C::emDia << ""
                                         << "" << true << QStringLiteral("Confere sozinho a cada dez minutos.")
                                         << int(P::textoSec);
        QTest::addRow("em dia curta") << C::emDia << ""
                                      << "" << false << "" << 0;
    }
    void linhaDaEtapa()
    {
        QFETCH(Etapa::Caso, caso);
        QFETCH(QString, payload);
        QFETCH(QString, porVirEtapa);
        QFETCH(bool, completa);
        QFETCH(QString, texto);
        QFETCH(int, papel);
        std::optional<PorVir> porVir;
        if (!porVirEtapa.isEmpty())
            porVir = PorVir{QStringLiteral("43"), porVirEtapa};
        const auto linha = LinhaAtualizacao::linhaDaEtapa(Etapa{caso, payload}, porVir, std::nullopt, completa);
        QCOMPARE(linha.has_value(), !texto.isEmpty());
        if (linha) {
            QCOMPARE(linha->texto, texto);
            QCOMPARE(int(linha->cor), papel);
        }
    }

    void regrasMiudas()
    {
        const QDateTime t(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
        QCOMPARE(LinhaAtualizacao::textoEmDia(t),
                 QString::fromUtf8("Em dia — conferido às 09:05. Confere sozinho a cada dez minutos."));
        using C = Etapa::Caso;
        for (C c : {C::verificando, C::baixando, C::instalando})
            QVERIFY(!LinhaAtualizacao::podeProcurar(c));
        for (C c : {C::emDia, C::pronta, C::semPermissao, C::falhou})
            QVERIFY(LinhaAtualizacao::podeProcurar(c));

        // as many columns of at least 92 points (8 apart) as fit
        QCOMPARE(GradeAdaptativa::colunas(50, 92, 8), 1);
        QCOMPARE(GradeAdaptativa::colunas(191, 92, 8), 1);
        QCOMPARE(GradeAdaptativa::colunas(192, 92, 8), 2);
        QCOMPARE(GradeAdaptativa::colunas(700, 92, 8), 7);

        QCOMPARE(SecaoAjustes::textoDaConta(false, true), QStringLiteral("Entrou com um token de acesso."));
        QCOMPARE(SecaoAjustes::textoDaConta(true, false), QStringLiteral("Entrou com um token de acesso."));
        QCOMPARE(SecaoAjustes::textoDaConta(true, true), QStringLiteral("Entrou com um token de admin global."));
        QVERIFY(SecaoAjustes::textoDoModo(true).contains(QStringLiteral("Secret Service")));
        QVERIFY(SecaoAjustes::textoDoModo(false).endsWith(QStringLiteral("a sua conta de usuário.")));

        // "Gestão": only for a loaded scope that administers; an absent
        // podeAdministrar administers
        QVERIFY(!PainelPrincipal::mostraGestao(std::nullopt));
        QVERIFY(!PainelPrincipal::mostraGestao(false));
        QVERIFY(PainelPrincipal::mostraGestao(true));
        const auto semChave = EscopoDisponivel::decodificar(
            R"({"global": false, "raiz": false, "produtoras": [], "nucleos": [], "projetos": []})");
        QVERIFY(semChave.ok());
        QVERIFY(PainelPrincipal::mostraGestao(semChave.valor().administra()));
    }

    // ---- the window ----

    // The sidebar widens with the window between 190 and 260, 210 at the
    // default width.
    void barraSegueALarguraDaJanela()
    {
        auto e = estadoPara(portaMorta(), QStringLiteral("tok-barra"));
        PainelPrincipal j(e.get());
        j.show();
        QWidget *barra = j.findChild<QWidget *>(QStringLiteral("barraLateral"));
        QVERIFY(barra);
        for (const auto &[janela, esperada] : {std::pair{860, 190}, std::pair{1040, 210}, std::pair{1200, 242},
                                               std::pair{1280, 258}, std::pair{1600, 260}}) {
            j.resize(janela, 700);
            QApplication::processEvents();
            QTRY_COMPARE(barra->width(), esperada);
            // The content starts right after it.
            QCOMPARE(j.rolagem()->x(), barra->geometry().right() + 1);
        }
    }

    void umaJanelaParaDuasAberturas()
    {
        auto e = estadoPara(portaMorta(), QStringLiteral("tok-janela"));
        GerenciadorJanelas *g = GerenciadorJanelas::instancia();
        g->abrirConfiguracoes(e.get());
        PainelPrincipal *j = g->janela();
        QVERIFY(j);
        QVERIFY(QTest::qWaitForWindowExposed(j));
        QCOMPARE(j->windowTitle(), QStringLiteral("Quilvo"));
        QCOMPARE(j->size(), QSize(1040, 700));
        QCOMPARE(j->minimumSize(), QSize(860, 580));
        QCOMPARE(j->secaoMostrada(), std::optional<SecaoPainel>(SecaoPainel::geral));

        j->close();
        QVERIFY(!j->isVisible());
        QVERIFY(!AjustesQuilvo().value(QStringLiteral("QuilvoPainel")).toByteArray().isEmpty());

        g->abrirConfiguracoes(e.get(), SecaoPainel::ajustes);
        QCOMPARE(g->janela(), j);
        QCOMPARE(g->janelasCriadas(), 1);
        QVERIFY(j->isVisible());
        QCOMPARE(e->secaoPainel(), SecaoPainel::ajustes);
        QVERIFY(qobject_cast<SecaoAjustes *>(j->conteudoAtual()));
        QTRY_VERIFY(j->rolagem()->verticalScrollBar()->maximum() > 0); // the settings are taller than the window
        j->rolagem()->verticalScrollBar()->setValue(200);

        // switching by the sidebar replaces the content
        QWidget *diario = j->findChild<QWidget *>(QStringLiteral("secao-diario"));
        QVERIFY(diario);
        QTest::mouseClick(diario, Qt::LeftButton);
        QCOMPARE(e->secaoPainel(), SecaoPainel::diario);
        QCOMPARE(j->secaoMostrada(), std::optional<SecaoPainel>(SecaoPainel::diario));
        QVERIFY(j->conteudoAtual()->findChild<SecaoDiario *>());
        QCOMPARE(j->rolagem()->verticalScrollBar()->value(), 0);
        // the arrow keys walk the sidebar
        QTest::keyClick(diario, Qt::Key_Up);
        QCOMPARE(e->secaoPainel(), SecaoPainel::ajustes);
        QTest::keyClick(j->findChild<QWidget *>(QStringLiteral("secao-ajustes")), Qt::Key_Down);
        QCOMPARE(e->secaoPainel(), SecaoPainel::diario);
        // the remote panel's section shows its own view
        QTest::mouseClick(j->findChild<QWidget *>(QStringLiteral("secao-desenvolvimento")), Qt::LeftButton);
        QCOMPARE(j->secaoMostrada(), std::optional<SecaoPainel>(SecaoPainel::desenvolvimento));
        QVERIFY(qobject_cast<SecaoDesenvolvimento *>(j->conteudoAtual()));
        // the entrance settles
        QTRY_COMPARE(j->progressoDaEntrada(), 1.0);
        QCOMPARE(j->deslizeAtual(), 0.0);

        // a new theme crossfades: the window in the old one fades away on top
        e->escolherTema(QStringLiteral("theme-apple-light"));
        QCOMPARE(TemaAtual::instancia()->temaId(), QStringLiteral("theme-apple-light"));
        QVERIFY(j->findChild<QWidget *>(QStringLiteral("fotoDoTemaAnterior")));
        QTRY_VERIFY(!j->findChild<QWidget *>(QStringLiteral("fotoDoTemaAnterior")));
        e->escolherTema(QStringLiteral("theme-apple-dark"));
        j->concluirEntrada();
        QVERIFY(!j->findChild<QWidget *>(QStringLiteral("fotoDoTemaAnterior")));

        // the window cannot be made smaller than its minimum
        j->resize(400, 300);
        QCOMPARE(j->size(), QSize(860, 580));
        j->close();
    }

    // A closed window is released after its wait (not when shown again in
    // time); the next open builds it anew on the section last shown.
    void janelaFechadaEhLiberada()
    {
        GerenciadorJanelas *g = GerenciadorJanelas::instancia();
        g->definirEsperaParaLiberar(300);
        QTRY_VERIFY(!g->janela()); // an earlier test's window goes too
        auto e = estadoPara(portaMorta(), QStringLiteral("tok-liberar"));
        g->abrirConfiguracoes(e.get(), SecaoPainel::rede);
        QPointer<PainelPrincipal> j = g->janela();
        QVERIFY(QTest::qWaitForWindowExposed(j));
        const int criadas = g->janelasCriadas();

        j->close();
        QTest::qWait(100);
        g->abrirConfiguracoes(e.get());
        QTest::qWait(600);
        QCOMPARE(g->janela(), j.data());

        j->showMinimized();
        QTest::qWait(600);
        QVERIFY(j);

        // Released with its memory (Qt's font cache too): it comes back where
        // and as large as it was, and text that outlived it (the tray's
        // panel) still draws in the app's font at the same width.
        j->showNormal();
        j->setGeometry(QRect(QPoint(37, 41), QSize(900, 640)));
        QTRY_COMPARE(j->geometry(), QRect(QPoint(37, 41), QSize(900, 640)));
        const QRect geometria = j->geometry();
        QLabel sobrevive(QStringLiteral("Conectando · porta 1440"));
        sobrevive.setFont(OndrelFontes::fonte(OndrelFontes::inter(), QFont::DemiBold, 13));
        const qreal largura = QFontMetricsF(sobrevive.font()).horizontalAdvance(sobrevive.text());
        j->close();
        QTRY_VERIFY(!j);
        QVERIFY(!g->janela());
        QCOMPARE(QFontInfo(sobrevive.font()).family(), QStringLiteral("Inter"));
        QCOMPARE(QFontMetricsF(sobrevive.font()).horizontalAdvance(sobrevive.text()), largura);
        g->abrirConfiguracoes(e.get());
        QVERIFY(g->janela());
        QVERIFY(QTest::qWaitForWindowExposed(g->janela()));
        QCOMPARE(g->janelasCriadas(), criadas + 1);
        QCOMPARE(g->janela()->secaoMostrada(), std::optional<SecaoPainel>(SecaoPainel::rede));
        QCOMPARE(g->janela()->geometry(), geometria);
        g->janela()->close();
        QTRY_VERIFY(!g->janela());
        g->definirEsperaParaLiberar(GerenciadorJanelas::liberarAposMs);
    }

    void entradaSemDeslizeComMovimentoReduzido()
    {
        auto e = estadoPara(portaMorta(), QStringLiteral("tok-movimento"));
        PainelPrincipal j(e.get());
        j.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        e->setSecaoPainel(SecaoPainel::ajustes);
        QCOMPARE(j.progressoDaEntrada(), 0.0);
        QCOMPARE(j.deslizeAtual(), 6.0);
        QTRY_COMPARE(j.progressoDaEntrada(), 1.0);
        QCOMPARE(j.deslizeAtual(), 0.0);

        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
        e->setSecaoPainel(SecaoPainel::diario);
        QCOMPARE(j.progressoDaEntrada(), 0.0);
        QCOMPARE(j.deslizeAtual(), 0.0);
        QTRY_COMPARE(j.progressoDaEntrada(), 1.0);
        QCOMPARE(j.deslizeAtual(), 0.0);
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
    }

    void grupoGestaoSegueOEscopo_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("visivel");
        QTest::newRow("admin global") << ServidorLocal::tokenDemo() << true;
        QTest::newRow("sem autoridade") << ServidorLocal::tokenLimitado() << false;
        QTest::newRow("admin de um núcleo") << ServidorLocal::tokenNucleo() << true;
    }
    void grupoGestaoSegueOEscopo()
    {
        QFETCH(QString, token);
        QFETCH(bool, visivel);
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), token);
        e->setSecaoPainel(SecaoPainel::projetos);
        PainelPrincipal j(e.get());
        QVERIFY(!j.grupoGestaoVisivel()); // scope not loaded yet
        e->carregarEscopo(0);
        QTRY_VERIFY(e->escopo());
        QCOMPARE(j.grupoGestaoVisivel(), visivel);
        // hiding the group keeps the selection and its content
        QCOMPARE(j.secaoMostrada(), std::optional<SecaoPainel>(SecaoPainel::projetos));
    }

    // ---- settings ----

    void amostraDeTemaMarcaEAvisaOServidor()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        TemaAtual::instancia()->definirTemaId(e->temaId());
        connect(e.get(), &AppState::temaIdChanged, this, [&e] { TemaAtual::instancia()->definirTemaId(e->temaId()); });
        SecaoAjustes secao(e.get());
        secao.resize(900, 1600);
        secao.show();
        QCOMPARE(secao.amostras().size(), 17);
        AmostraDeTema *oceano = nullptr;
        for (AmostraDeTema *a : secao.amostras()) {
            QCOMPARE(a->escolhido(), a->amostra().id == QStringLiteral("theme-apple-dark"));
            if (a->amostra().id == QStringLiteral("theme-ocean"))
                oceano = a;
        }
        QVERIFY(oceano);
        s.controle(QStringLiteral("requisicoes/limpar"));
        QTest::mouseClick(oceano, Qt::LeftButton);
        QCOMPARE(e->temaId(), QStringLiteral("theme-ocean"));
        QVERIFY(oceano->escolhido());
        QCOMPARE(oceano->larguraDaBorda(), 2.0);
        QCOMPARE(oceano->corDaBorda(), Tema::porId(QStringLiteral("theme-ocean")).azul);
        int escolhidos = 0;
        for (AmostraDeTema *a : secao.amostras())
            escolhidos += a->escolhido();
        QCOMPARE(escolhidos, 1);
        QTRY_VERIFY(caminhosPedidos(s).contains(QStringLiteral("/api/local/tema")));
        // the grid takes as many columns as fit
        auto *grade = qobject_cast<GradeAdaptativa *>(oceano->parentWidget()->layout());
        QVERIFY(grade);
        QCOMPARE(grade->colunasAgora(),
                 GradeAdaptativa::colunas(oceano->parentWidget()->width(), AmostraDeTema::larguraMinima, 8));
        QVERIFY(grade->colunasAgora() >= 6);
        TemaAtual::instancia()->definirTemaId(QStringLiteral("theme-apple-dark"));
    }

    void itemDeLoginEscreveAEntradaDeAutostart()
    {
        auto e = estadoPara(portaMorta(), QStringLiteral("tok-autostart"));
        SecaoAjustes secao(e.get());
        secao.show();
        const QString entrada = ItemDeLogin::caminho(QStringLiteral("quilvo"));
        QVERIFY(entrada.startsWith(QDir::homePath()) || entrada.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QVERIFY(!QFile::exists(entrada));
        QVERIFY(!secao.interruptorComSistema()->isChecked());
        QTest::mouseClick(secao.interruptorComSistema(), Qt::LeftButton);
        QVERIFY(e->abrirComSistema());
        QVERIFY(QFile::exists(entrada));
        QVERIFY(ItemDeLogin::habilitado(QStringLiteral("quilvo")));
        QVERIFY(!e->erro());
        QTest::mouseClick(secao.interruptorComSistema(), Qt::LeftButton);
        QVERIFY(!e->abrirComSistema());
        QVERIFY(!ItemDeLogin::habilitado(QStringLiteral("quilvo")));

        // the other switches and the fields bind both ways
        QTest::mouseClick(secao.interruptorLuz(), Qt::LeftButton);
        QVERIFY(!e->mostrarLuzAtividade());
        e->setMostrarLuzAtividade(true);
        QVERIFY(secao.interruptorLuz()->isChecked());
        secao.campoEndereco()->selectAll();
        QTest::keyClicks(secao.campoEndereco(), QStringLiteral("nao e endereco"));
        QCOMPARE(e->baseURLTexto(), QStringLiteral("nao e endereco"));
        QCOMPARE(e->baseURL(), QUrl(QStringLiteral("http://localhost:1440")));
        e->setPastaRepo(QStringLiteral("/tmp/outra"));
        QCOMPARE(secao.campoPasta()->text(), QStringLiteral("/tmp/outra"));
    }

    void itemDeLoginRecusadoVoltaEMostraOErro()
    {
        auto e = estadoPara(portaMorta(), QStringLiteral("tok-recusa"));
        // a file where the autostart folder should be: the entry cannot be written
        const QString pasta = QFileInfo(ItemDeLogin::caminho(QStringLiteral("quilvo"))).absolutePath();
        QDir().mkpath(QFileInfo(pasta).absolutePath());
        QDir(pasta).removeRecursively();
        {
            QFile f(pasta);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        SecaoAjustes secao(e.get());
        secao.show();
        QTest::mouseClick(secao.interruptorComSistema(), Qt::LeftButton);
        // the switch goes back; the reason stays beside it
        QVERIFY(!e->abrirComSistema());
        QVERIFY(!secao.interruptorComSistema()->isChecked());
        QVERIFY(e->erroItemDeLogin()
                && e->erroItemDeLogin()->startsWith(QString::fromUtf8("Não consegui mudar abertura automática: ")));
        bool mostrado = false;
        for (Texto *t : secao.findChildren<Texto *>())
            if (t->isVisible() && t->texto() == *e->erroItemDeLogin()) {
                mostrado = true;
                QCOMPARE(t->corAtual(), TemaAtual::atual().laranja);
            }
        QVERIFY(mostrado);
        QFile::remove(pasta);
    }

    void modoProtegidoTrocaOTexto()
    {
        // Without a token the switch moves nothing through the Secret Service.
        auto e = estadoPara(portaMorta(), QString());
        SecaoAjustes secao(e.get());
        secao.show();
        auto textoVisivel = [&secao](const QString &t) {
            for (Texto *w : secao.findChildren<Texto *>())
                if (w->isVisible() && w->texto() == t)
                    return true;
            return false;
        };
        QVERIFY(textoVisivel(SecaoAjustes::textoDoModo(false)));
        QTest::mouseClick(secao.interruptorProtegido(), Qt::LeftButton);
        QVERIFY(e->tokenProtegido());
        QVERIFY(textoVisivel(SecaoAjustes::textoDoModo(true)));
        QVERIFY(!textoVisivel(SecaoAjustes::textoDoModo(false)));
        QTest::mouseClick(secao.interruptorProtegido(), Qt::LeftButton);
        QVERIFY(!e->tokenProtegido());
    }

    void trocarTokenNaSecaoAjustes()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->carregarEscopo(0);
        QTRY_VERIFY(e->escopo());
        SecaoAjustes secao(e.get());
        secao.show();
        QTest::mouseClick(secao.botaoTrocar(), Qt::LeftButton);
        QVERIFY(secao.trocandoToken());
        TelaLogin *login = secao.telaLogin();
        QVERIFY(login && login->podeVoltar());

        // a refused token changes nothing but the error line
        QTest::keyClicks(login->campo(), QStringLiteral("token-recusado"));
        QTest::keyClick(login->campo(), Qt::Key_Return);
        QVERIFY(login->validando());
        QVERIFY(!login->botaoEntrar()->isEnabled());
        QTRY_VERIFY(!login->validando());
        // the refusal stays on the form through the polls, until a keystroke
        const QString recusa = QString::fromUtf8("Servidor respondeu 401: token inválido");
        const auto recusaVisivel = [login, &recusa] {
            for (Texto *t : login->findChildren<Texto *>())
                if (t->isVisible() && t->texto() == recusa)
                    return true;
            return false;
        };
        QVERIFY(recusaVisivel());
        QSignalSpy polls(e.get(), &AppState::pollConcluido);
        e->atualizarStatus();
        QTRY_COMPARE(polls.count(), 1);
        QVERIFY(polls.first().at(0).toBool());
        QVERIFY(recusaVisivel());
        QCOMPARE(e->token(), ServidorLocal::tokenDemo());
        QVERIFY(secao.trocandoToken());
        semToken(&secao, QStringLiteral("token-recusado"));

        // an accepted one brings the account block back
        login->campo()->clear();
        QTest::keyClicks(login->campo(), ServidorLocal::tokenLimitado());
        QTest::mouseClick(login->botaoEntrar(), Qt::LeftButton);
        QTRY_VERIFY(!secao.trocandoToken());
        QCOMPARE(e->token(), ServidorLocal::tokenLimitado());
        QVERIFY(!e->erro());
        semToken(&secao, ServidorLocal::tokenLimitado());
        semToken(&secao, ServidorLocal::tokenDemo());
    }

    void primeiroLoginSobeOServidor()
    {
        const quint16 porta = Ambiente::portaLivre();
        QTemporaryDir pasta;
        QVERIFY(ServidorLocal::copiarPacote(pasta.path()));
        qputenv("PORTA", QByteArray::number(porta));
        qputenv("ATRASO_INICIO", "2500");
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:%1").arg(porta), QString(), true);
        e->setPastaRepo(pasta.path());
        PainelPrincipal j(e.get());
        j.setWindowTitle(QStringLiteral("Quilvo"));
        j.show();
        QVERIFY(j.mostrandoLogin());
        auto *login = qobject_cast<TelaLogin *>(j.conteudoAtual());
        QVERIFY(login && !login->podeVoltar());
        QVERIFY(!login->botaoEntrar()->isEnabled());
        // The sidebar leads nowhere while the login is shown: a click on a
        // row neither moves it nor changes the section.
        const SecaoPainel antes = e->secaoPainel();
        auto *rede = j.findChild<QWidget *>(QStringLiteral("secao-rede"));
        QVERIFY(rede && !rede->isEnabled());
        QTest::mouseClick(rede, Qt::LeftButton);
        QCOMPARE(e->secaoPainel(), antes);
        QCOMPARE(j.conteudoAtual(), static_cast<QWidget *>(login));
        QTest::keyClick(login->campo(), Qt::Key_Return); // empty: nothing happens
        QVERIFY(!login->validando());

        QTest::keyClicks(login->campo(), QStringLiteral(" ") + ServidorLocal::tokenDemo());
        login->campo()->setText(ServidorLocal::tokenDemo());
        QTest::mouseClick(login->botaoEntrar(), Qt::LeftButton);
        QCOMPARE(e->token(), ServidorLocal::tokenDemo());
        QVERIFY(login->validando());
        QTRY_VERIFY(e->processo()->rodando());
        // the login screen stays and tells how the first contact goes
        const QString conectando = QString::fromUtf8("Conectando ao servidor local…");
        QTRY_COMPARE_WITH_TIMEOUT(e->erro(), std::optional<QString>(conectando), 3000);
        QVERIFY(j.mostrandoLogin());
        QCOMPARE(j.conteudoAtual(), static_cast<QWidget *>(login));
        bool mostrado = false;
        for (Texto *t : login->findChildren<Texto *>())
            mostrado |= t->isVisible() && t->texto() == conectando;
        QVERIFY(mostrado);
        QTRY_VERIFY(!login->validando());
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 15000);
        // logged in: the window shows its sections
        QVERIFY(!j.mostrandoLogin());
        QVERIFY(rede->isEnabled());
        QTRY_VERIFY(e->status());
        semToken(&j, ServidorLocal::tokenDemo());
        for (const QString &linha : e->processo()->log())
            QVERIFY2(!linha.contains(ServidorLocal::tokenDemo()), qPrintable(linha));

        // logging out from the settings stops the server and asks for a token again
        e->setSecaoPainel(SecaoPainel::ajustes);
        auto *ajustes = qobject_cast<SecaoAjustes *>(j.conteudoAtual());
        QVERIFY(ajustes);
        QTest::mouseClick(ajustes->botaoSair(), Qt::LeftButton);
        QVERIFY(e->token().isEmpty());
        QVERIFY(j.mostrandoLogin());
        QVERIFY(!rede->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!e->processo()->rodando(), 6000);
        qunsetenv("PORTA");
        qunsetenv("ATRASO_INICIO");
    }

    void primeiroLoginRecusadoFicaNaTelaDeLogin()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), QString());
        PainelPrincipal j(e.get());
        j.show();
        auto *login = qobject_cast<TelaLogin *>(j.conteudoAtual());
        QVERIFY(login);
        QTest::keyClicks(login->campo(), QStringLiteral("token-errado"));
        QTest::keyClick(login->campo(), Qt::Key_Return);
        QTRY_COMPARE(e->erro(), std::optional<QString>(QString::fromUtf8("Servidor respondeu 401: token inválido")));
        QVERIFY(j.mostrandoLogin());
        QCOMPARE(e->token(), QStringLiteral("token-errado")); // kept, as the failure says
        QTRY_VERIFY(!login->validando());
        login->campo()->clear();
        QTest::keyClicks(login->campo(), ServidorLocal::tokenDemo());
        QTest::keyClick(login->campo(), Qt::Key_Return);
        QTRY_VERIFY(e->escopo());
        QVERIFY(!j.mostrandoLogin());
        semToken(&j, QStringLiteral("token-errado"));
    }

    void fecharParaOServidorESai()
    {
        auto e = estadoPara(portaMorta(), QString());
        TelaLogin login(e.get(), false);
        bool saiu = false;
        login.definirAoFechar([&saiu] { saiu = true; });
        QPushButton *fechar = nullptr;
        for (QPushButton *b : login.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Fechar"))
                fechar = b;
        QVERIFY(fechar);
        QTest::mouseClick(fechar, Qt::LeftButton);
        QVERIFY(saiu);
        TelaLogin troca(e.get(), true);
        for (QPushButton *b : troca.findChildren<QPushButton *>())
            QVERIFY(b->text() != QStringLiteral("Fechar"));
    }

    // ---- diary ----

    void diarioAoVivoComNoMaximo200Linhas()
    {
        auto e = estadoPara(portaMorta(), QString());
        SecaoDiario log(e.get());
        log.resize(600, 420);
        log.show();
        QVERIFY(log.linhas().isEmpty());
        e->processo()->adicionarLog(QString::fromUtf8("— iniciado —"));
        e->processo()->adicionarLog(QString::fromUtf8("— iniciado —"));
        QCOMPARE(log.linhas().size(), 2);
        for (int i = 0; i < 250; ++i)
            e->processo()->adicionarLog(QStringLiteral("linha %1 ").arg(i) + QString(10000, QLatin1Char('x')));
        QCOMPARE(log.linhas().size(), 200);
        QVERIFY(log.linhas().last().startsWith(QStringLiteral("linha 249 ")));
        QVERIFY(log.linhas().first().startsWith(QStringLiteral("linha 50 ")));
        // a long line wraps at the width, its rows never widen the view,
        // and what is drawn stops at the drawing bound
        const QFontMetricsF fm(SecaoDiario::fonte());
        const QStringList pedacos = SecaoDiario::pedacosDaLinha(log.linhas().last(), fm, 500);
        for (const QString &p : pedacos)
            QVERIFY(fm.horizontalAdvance(p) <= 500);
        QVERIFY(pedacos.join(QString()).size() <= TextoDeFora::limite + 1);
        QCOMPARE(log.width(), 600);
        log.verticalScrollBar()->setValue(log.verticalScrollBar()->maximum());
        QVERIFY(!log.grab().isNull());
    }

    // ---- profile selector and update row ----

    void seletorDePerfilDeslizaAteOEscolhido()
    {
        auto e = estadoPara(portaMorta(), QString());
        SeletorDePerfil sel(e.get(), false);
        sel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sel));
        QCOMPARE(sel.destaque(), sel.retanguloDoBotao(Perfil::set));
        QTest::mouseClick(&sel, Qt::LeftButton, {}, sel.retanguloDoBotao(Perfil::tecnico).center().toPoint());
        QCOMPARE(e->perfil(), Perfil::tecnico);
        QVERIFY(sel.destaque() != sel.retanguloDoBotao(Perfil::tecnico)); // still sliding
        QTRY_COMPARE(sel.destaque(), sel.retanguloDoBotao(Perfil::tecnico));
        e->setPerfil(Perfil::gestao); // a change made elsewhere shows too
        QTRY_COMPARE(sel.destaque(), sel.retanguloDoBotao(Perfil::gestao));
        SeletorDePerfil compacto(e.get(), true);
        QVERIFY(compacto.sizeHint().width() < sel.sizeHint().width());
    }

    void linhaAtualizacaoSegueAEtapa()
    {
        auto e = estadoPara(portaMorta(), QString());
        QWidget raiz;
        auto *completa = new LinhaAtualizacao(e.get(), true, &raiz);
        auto *curta = new LinhaAtualizacao(e.get(), false, &raiz);
        raiz.show();
        BotaoOndrel *procurar = nullptr;
        for (BotaoOndrel *b : completa->findChildren<BotaoOndrel *>())
            if (b->text() == QString::fromUtf8("Procurar atualização"))
                procurar = b;
        QVERIFY(procurar);
        AtualizadorApp *a = e->atualizadorApp();
        QVERIFY(completa->isVisible());
        QVERIFY(!curta->isVisible());
        QVERIFY(procurar->isEnabled());
        a->definirEtapa({Etapa::Caso::verificando, {}});
        QVERIFY(!curta->isVisible());
        QVERIFY(!procurar->isEnabled());
        a->definirEtapa({Etapa::Caso::baixando, {}});
        QVERIFY(curta->isVisible());
        a->definirEtapa({Etapa::Caso::pronta, QStringLiteral("42")});
        QVERIFY(procurar->isEnabled());
        BotaoOndrel *agora = nullptr;
        for (BotaoOndrel *b : curta->findChildren<BotaoOndrel *>())
            if (b->text() == QStringLiteral("Atualizar agora") && b->isVisible())
                agora = b;
        QVERIFY(agora);
        QCOMPARE(agora->toolTip(), QStringLiteral("Reinicia o servidor deste computador"));
        QTest::mouseClick(agora, Qt::LeftButton);
        QCOMPARE(a->pedidosDeInstalacao, 1);
        a->definirEtapa({});
        a->definirUltimaVerificacao(QDateTime::currentDateTime());
        QVERIFY(!curta->isVisible());
        bool emDia = false;
        for (Texto *t : completa->findChildren<Texto *>())
            emDia |= t->isVisible() && t->texto().startsWith(QString::fromUtf8("Em dia — conferido às "));
        QVERIFY(emDia);
        // The complete form names a build that trusts the demo key; the short one never does.
        const auto avisa = [](LinhaAtualizacao *l) {
            for (Texto *t : l->findChildren<Texto *>())
                if (t->isVisible() && t->texto() == LinhaAtualizacao::textoChaveDemo())
                    return true;
            return false;
        };
        QCOMPARE(avisa(completa), AssinaturaDoApp::ehChaveDemo(AssinaturaDoApp::chaveEmbutida()));
        QVERIFY(LinhaAtualizacao::textoChaveDemo().contains(QString::fromUtf8("chave de demonstração")));
        a->definirEtapa({Etapa::Caso::baixando, {}});
        QVERIFY(curta->isVisible() && !avisa(curta));
    }
};

QV_TESTE_COM_GUI(TesteJanela)
#include "tst_janela.moc"
