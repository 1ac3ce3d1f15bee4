// The tray's rules without widgets: where the floating panel goes, the
// activity light's look and glow, and what the panel shows per profile.
#include "core/bandeja/RegrasDaBandeja.h"
#include "core/bandeja/LuzAtividade.h"
#include "core/bandeja/PosicaoDaBandeja.h"
#include "core/sessoes/Sessoes.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(EstadoIcone)
Q_DECLARE_METATYPE(Perfil)

namespace {
StatusResposta comConexoes(qint64 n)
{
    StatusResposta s;
    s.conexoes = n;
    return s;
}
} // namespace

class TesteRegrasDaBandeja : public QObject {
    Q_OBJECT

private slots:
    void posicao_data()
    {
        QTest::addColumn<QRectF>("icone");
        QTest::addColumn<QRectF>("tela");
        QTest::addColumn<QPointF>("esperado");
        const QRectF tela(0, 0, 1280, 800);
        const QSizeF p(340, 400);
        Q_UNUSED(p);
        // Top bar: centred under the icon, 5 below it.
        QTest::newRow("centrado") << QRectF(600, 0, 24, 24) << tela << QPointF(612 - 170, 29);
        // Near the right edge: right edge 8 from the screen's.
        QTest::newRow("direita") << QRectF(1250, 0, 24, 24) << tela << QPointF(1280 - 8 - 340, 29);
        // The icon's left edge exactly at limit - w is already flush.
        QTest::newRow("no limite") << QRectF(1272 - 340, 0, 24, 24) << tela << QPointF(1272 - 340, 29);
        // Near the left edge: never closer than 8.
        QTest::newRow("esquerda") << QRectF(2, 0, 24, 24) << tela << QPointF(8, 29);
        // Halves round away from zero.
        QTest::newRow("meio ponto") << QRectF(600.5, 0, 24, 24) << tela << QPointF(443, 29);
        // Bottom tray: above the icon, same gap.
        QTest::newRow("embaixo") << QRectF(1200, 776, 24, 24) << tela << QPointF(932, 776 - 5 - 400);
        // Left side panel: beside the icon, vertically centred on it.
        QTest::newRow("lado esquerdo") << QRectF(0, 300, 24, 24) << tela << QPointF(29, 312 - 200);
        // Right side, near the bottom: flush 8 from the bottom.
        QTest::newRow("lado direito") << QRectF(1256, 700, 24, 24) << tela << QPointF(1256 - 5 - 340, 800 - 8 - 400);
        // A second screen to the right, its top bar 30 down (a taller first
        // screen): the panel stays on that screen.
        const QRectF segunda(1280, 30, 1920, 1050);
        QTest::newRow("segunda tela") << QRectF(3170, 30, 24, 24) << segunda << QPointF(3200 - 8 - 340, 59);
        QTest::newRow("segunda tela, esquerda") << QRectF(1282, 30, 24, 24) << segunda << QPointF(1288, 59);
    }
    void posicao()
    {
        QFETCH(QRectF, icone);
        QFETCH(QRectF, tela);
        QFETCH(QPointF, esperado);
        QCOMPARE(PosicaoDaBandeja::posicionar(icone, tela, QSizeF(340, 400)), esperado);
    }

    void posicaoNuncaForaDaTela()
    {
        // A panel taller than a small screen keeps its top on it; an icon
        // reported off the screen still puts the panel inside.
        const QRectF tela(0, 0, 800, 300);
        const QPointF a = PosicaoDaBandeja::posicionar(QRectF(400, 0, 24, 24), tela, QSizeF(340, 500));
        QCOMPARE(a.y(), 0.0);
        const QPointF b = PosicaoDaBandeja::posicionar(QRectF(-500, -40, 24, 24), tela, QSizeF(340, 200));
        QVERIFY(tela.contains(QRectF(b, QSizeF(340, 200))));
    }

    void tamanhoIgnoraMeioPonto()
    {
        const QSizeF base(340, 400);
        QVERIFY(!PosicaoDaBandeja::mudouDeTamanho(base, QSizeF(340, 400.4)));
        QVERIFY(!PosicaoDaBandeja::mudouDeTamanho(base, QSizeF(339.5, 400.5)));
        QVERIFY(PosicaoDaBandeja::mudouDeTamanho(base, QSizeF(340, 401)));
        QVERIFY(PosicaoDaBandeja::mudouDeTamanho(base, QSizeF(338, 400)));
    }

    void aparenciaDaLuz_data()
    {
        QTest::addColumn<EstadoIcone>("estado");
        QTest::addColumn<int>("cor");
        QTest::addColumn<double>("opacidade");
        using C = LuzAtividade::Cor;
        QTest::newRow("funcionando") << EstadoIcone::funcionando << int(C::verde) << 0.85;
        QTest::newRow("parado") << EstadoIcone::parado << int(C::cinza) << 0.55;
        QTest::newRow("conectando") << EstadoIcone::conectando << int(C::cinza) << 0.45;
        QTest::newRow("atualizando") << EstadoIcone::atualizando << int(C::azul) << 0.85;
        QTest::newRow("pendente") << EstadoIcone::atualizacaoPendente << int(C::laranja) << 0.85;
        QTest::newRow("anunciada") << EstadoIcone::versaoAnunciada << int(C::laranja) << 0.85;
    }
    void aparenciaDaLuz()
    {
        QFETCH(EstadoIcone, estado);
        QFETCH(int, cor);
        QFETCH(double, opacidade);
        QCOMPARE(int(LuzAtividade::aparencia(estado).cor), cor);
        QCOMPARE(LuzAtividade::aparencia(estado).opacidade, opacidade);
    }

    void duracaoDoBrilho()
    {
        QCOMPARE(LuzAtividade::duracaoDoBrilhoMs(std::nullopt), 250);
        QCOMPARE(LuzAtividade::duracaoDoBrilhoMs(comConexoes(0)), 250);
        QCOMPARE(LuzAtividade::duracaoDoBrilhoMs(comConexoes(3)), 400);
        QCOMPARE(LuzAtividade::duracaoDoBrilhoMs(comConexoes(8)), 650);
        QCOMPARE(LuzAtividade::duracaoDoBrilhoMs(comConexoes(30)), 650);
        QCOMPARE(LuzAtividade::duracaoDoBrilhoMs(comConexoes(-4)), 250);
    }

    void paradoNuncaBrilha()
    {
        LuzAtividade luz(nullptr);
        QSignalSpy mudou(&luz, &LuzAtividade::brilhandoChanged);
        luz.piscar(EstadoIcone::parado, comConexoes(30));
        QVERIFY(!luz.brilhando());
        QCOMPARE(mudou.count(), 0);
    }

    void piscadasSobrepostasTerminamNaPrimeiraVolta()
    {
        // A short blink, then at once a long one: the glow ends at the short
        // one's return (a later blink never extends an earlier one).
        LuzAtividade luz(nullptr);
        QElapsedTimer relogio;
        relogio.start();
        luz.piscar(EstadoIcone::conectando, std::nullopt);
        luz.piscar(EstadoIcone::funcionando, comConexoes(30));
        QVERIFY(luz.brilhando());
        QTRY_VERIFY_WITH_TIMEOUT(!luz.brilhando(), 5000);
        const qint64 fim = relogio.elapsed();
        QVERIFY2(fim >= 250 && fim < 650, qPrintable(QString::number(fim)));
        // The long blink's own return later changes nothing.
        QSignalSpy mudou(&luz, &LuzAtividade::brilhandoChanged);
        QTest::qWait(500);
        QCOMPARE(mudou.count(), 0);
    }

    void atalhosPorPerfil_data()
    {
        QTest::addColumn<Perfil>("perfil");
        QTest::addColumn<int>("escopo"); // 0 none, 1 administers, 2 does not
        QTest::addColumn<bool>("temStatus");
        QTest::addColumn<QStringList>("rotulos");
        QTest::addColumn<QList<bool>>("habilitados");
        const QStringList set{"Painel", "Varkelo", "Copiar link"};
        const QStringList gestao{"Projetos", "Pessoas", "Varkelo"};
        const QStringList tecnico{"Diário", "Rede", "Copiar link"};
        QTest::newRow("set") << Perfil::set << 1 << true << set << QList<bool>{true, true, true};
        QTest::newRow("set sem status") << Perfil::set << 1 << false << set << QList<bool>{true, false, true};
        QTest::newRow("gestao") << Perfil::gestao << 1 << true << gestao << QList<bool>{true, true, true};
        QTest::newRow("gestao sem escopo") << Perfil::gestao << 0 << true << gestao << QList<bool>{false, false, true};
        QTest::newRow("gestao nao administra")
            << Perfil::gestao << 2 << false << gestao << QList<bool>{false, false, false};
        QTest::newRow("tecnico") << Perfil::tecnico << 0 << false << tecnico << QList<bool>{true, true, true};
    }
    void atalhosPorPerfil()
    {
        QFETCH(Perfil, perfil);
        QFETCH(int, escopo);
        QFETCH(bool, temStatus);
        QFETCH(QStringList, rotulos);
        QFETCH(QList<bool>, habilitados);
        std::optional<EscopoDisponivel> e;
        if (escopo) {
            e = EscopoDisponivel{};
            if (escopo == 2)
                e->podeAdministrar = false;
        }
        const auto a = RegrasDaBandeja::atalhos(perfil, e, temStatus);
        QStringList r;
        QList<bool> h;
        for (const auto &x : a) {
            r << x.rotulo;
            h << x.habilitado;
            QCOMPARE(x.forte, &x == &a.first());
        }
        QCOMPARE(r, rotulos);
        QCOMPARE(h, habilitados);
        // Section buttons name their section.
        const QList<std::optional<SecaoPainel>> secoes{a[0].secao, a[1].secao};
        if (perfil == Perfil::set)
            QCOMPARE(secoes[0], SecaoPainel::geral);
        if (perfil == Perfil::gestao)
            QCOMPARE(secoes, (QList<std::optional<SecaoPainel>>{SecaoPainel::projetos, SecaoPainel::pessoas}));
        if (perfil == Perfil::tecnico)
            QCOMPARE(secoes, (QList<std::optional<SecaoPainel>>{SecaoPainel::diario, SecaoPainel::rede}));
    }

    void chipsEPlurais()
    {
        using namespace RegrasDaBandeja;
        const QList<std::tuple<int, int, QString>> casos{{0, 0, ""},    {1, 1, ""},    {9, 9, ""},
                                                         {10, 9, "+1"}, {12, 9, "+3"}, {500, 9, "+491"}};
        for (const auto &[n, chips, mais] : casos) {
            QCOMPARE(chipsMostrados(n), chips);
            QCOMPARE(excedente(n), mais);
        }
        QCOMPARE(palavraConexoes(0), QStringLiteral("conexões"));
        QCOMPARE(palavraConexoes(1), QStringLiteral("conexão"));
        QCOMPARE(palavraConexoes(2), QStringLiteral("conexões"));
        QCOMPARE(palavraProjetos(1), QStringLiteral("projeto ativo"));
        QCOMPARE(palavraProjetos(0), QStringLiteral("projetos ativos"));

        EscopoDisponivel e;
        ProjetoResumo ativo, arquivado;
        arquivado.arquivado = true;
        e.projetos = {ativo, arquivado, ativo};
        QCOMPARE(projetosAtivos(e), 2);
        QVERIFY(mostraProjetos(e));
        e.podeAdministrar = false;
        QVERIFY(!mostraProjetos(e));
        QVERIFY(!mostraProjetos(std::nullopt));
    }

    void copiarLink()
    {
        using namespace RegrasDaBandeja;
        const std::optional<QString> nome = QStringLiteral("https://set.local:1441/");
        const std::optional<QString> ip = QStringLiteral("http://192.168.0.9:1440/");
        QCOMPARE(linkParaCopiar(nome, ip), nome);
        QCOMPARE(linkParaCopiar(std::nullopt, ip), ip);
        QCOMPARE(linkParaCopiar(std::nullopt, std::nullopt), std::nullopt);
        QCOMPARE(ajudaDoCopiar(nome, ip), *nome);
        QCOMPARE(ajudaDoCopiar(std::nullopt, ip), *ip);
        QCOMPARE(ajudaDoCopiar(std::nullopt, std::nullopt), QStringLiteral("Sem rede local"));
        QCOMPARE(nomeNoCabecalho(std::nullopt), QStringLiteral("este computador"));
        QCOMPARE(nomeNoCabecalho(QStringLiteral("set.local")), QStringLiteral("set.local"));
    }

    void resumoDaRede()
    {
        using namespace RegrasDaBandeja;
        using C = ResumoRede::Caso;
        QCOMPARE(resumoRede(std::nullopt).caso, C::vazio);
        QCOMPARE(resumoRede(std::nullopt).texto, QStringLiteral("Sem notícia de outros Quilvos."));
        StatusResposta s;
        QuilvoInfo a, b;
        a.nodeId = "a";
        a.rotulo = "mac-a";
        b.nodeId = "b";
        b.rotulo = "mac-b";
        s.quilvos = QList<QuilvoInfo>{a, b};
        QCOMPARE(resumoRede(s).texto, QStringLiteral("2 Quilvos, nenhum escolhido ainda."));
        b.preferido = true;
        s.quilvos = QList<QuilvoInfo>{a, b};
        QCOMPARE(resumoRede(s), (ResumoRede{C::preferido, "mac-b", false}));
        s.euSou = QStringLiteral("b");
        QCOMPARE(resumoRede(s), (ResumoRede{C::preferido, "mac-b", true}));
    }

    // The texts the tray and the sessions list build without a view call the
    // machine what a Linux desktop calls it, never "Mac".
    void textosSemMac_data()
    {
        using namespace RegrasDaBandeja;
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado"); // empty: only the word is checked
        QTest::newRow("cabeçalho sem nome") << nomeNoCabecalho(std::nullopt) << QStringLiteral("este computador");
        QTest::newRow("copiar sem rede") << ajudaDoCopiar(std::nullopt, std::nullopt) << QString();
        QTest::newRow("resumo da rede") << resumoRede(std::nullopt).texto << QString();
        for (Perfil p : {Perfil::set, Perfil::gestao, Perfil::tecnico})
            for (const Atalho &a : atalhos(p, std::nullopt, true))
                QTest::addRow("atalho %d %s", int(p), qPrintable(a.rotulo)) << a.rotulo << QString();
        const QList<Sessoes::Grupo> &g = Sessoes::grupos();
        QTest::newRow("grupo local") << g.at(0).titulo << QStringLiteral("Neste computador");
        QTest::newRow("grupo remoto") << g.at(1).descricao
                                      << QStringLiteral("No set, mas pelo computador de outra pessoa.");
        for (const Sessoes::Grupo &x : g) {
            QTest::addRow("título %s", qPrintable(x.chave)) << x.titulo << QString();
            QTest::addRow("descrição %s", qPrintable(x.chave)) << x.descricao << QString();
        }
    }

    void textosSemMac()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QVERIFY(!texto.isEmpty());
        QVERIFY2(!texto.contains(QLatin1String("Mac")), qPrintable(texto));
        if (!esperado.isEmpty())
            QCOMPARE(texto, esperado);
    }
};

QTEST_GUILESS_MAIN(TesteRegrasDaBandeja)
#include "tst_regras_bandeja.moc"
