// The glow ring: its mask, colours, switches, motion and that it never takes
// a click.
#include "varkelo/ui/Acessibilidade.h"
#include "Ambiente.h"
#include "varkelo/ui/Abrindo.h"
#include "varkelo/ui/BrilhoNoAr.h"
#include "ondrel/FundoDoTema.h"
#include "ondrel/Tema.h"
#include "ondrel/TemaAtual.h"

#include <QApplication>
#include <QPushButton>
#include <cmath>

namespace {

// How far the window's bands are from the theme background plus the ring's
// light, channel by channel (0..255): the largest inside, the largest on the
// two outermost lines of pixels, the mean.
struct Diferenca {
    int maior = 0, maiorNaBorda = 0;
    double media = 0;
    QPoint onde;
    QString texto() const
    {
        return QStringLiteral("maior %1 em %2,%3, na borda %4, média %5")
            .arg(maior)
            .arg(onde.x())
            .arg(onde.y())
            .arg(maiorNaBorda)
            .arg(media, 0, 'f', 2);
    }
};

Diferenca sobreOFundo(QWidget &janela, VistaBrilho *v)
{
    const QImage fundo = janela.findChild<FundoDoTema *>()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage tela = janela.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage luz = v->quadroAtual().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Diferenca r;
    if (tela.size() != luz.size() || tela.size() != fundo.size()) {
        r.maior = r.maiorNaBorda = 255;
        r.media = 255;
        return r;
    }
    qint64 soma = 0, n = 0;
    const QRect dentro = QRect(QPoint(), tela.size()).adjusted(2, 2, -2, -2);
    for (const QRect &faixa : v->faixas())
        for (int y = faixa.top(); y <= faixa.bottom(); ++y)
            for (int x = faixa.left(); x <= faixa.right(); ++x) {
                const QRgb f = fundo.pixel(x, y), l = luz.pixel(x, y), t = tela.pixel(x, y);
                for (int d = 0; d < 24; d += 8) {
                    const int esperado = qMin(255, int((f >> d) & 0xff) + int((l >> d) & 0xff));
                    const int diferenca = qAbs(esperado - int((t >> d) & 0xff));
                    soma += diferenca;
                    ++n;
                    if (!dentro.contains(x, y)) {
                        r.maiorNaBorda = qMax(r.maiorNaBorda, diferenca);
                    } else if (diferenca > r.maior) {
                        r.maior = diferenca;
                        r.onde = QPoint(x, y);
                    }
                }
            }
    r.media = double(soma) / qMax<qint64>(1, n);
    return r;
}

} // namespace

class TesteBrilhoNoAr : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The opening mark's glow is the theme's `azul`: what lighting it adds to
    // the screen points the way of `azul` from the background, not of white.
    void brilhoDaAberturaNoAzul_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::newRow("Escuro") << QStringLiteral("theme-apple-dark");
        QTest::newRow("Estrela (azul amarelo)") << QStringLiteral("theme-estrela");
        QTest::newRow("Claro") << QStringLiteral("theme-apple-light");
    }
    void brilhoDaAberturaNoAzul()
    {
        QFETCH(QString, tema);
        TemaAtual::instancia()->definirTemaId(tema);
        const Tema &t = TemaAtual::atual();
        Abrindo a(nullptr);
        a.resize(400, 400);
        a.fixarLuz(0);
        const QImage repouso = a.grab().toImage().convertToFormat(QImage::Format_RGB32);
        a.fixarLuz(1);
        const QImage acesa = a.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The light added, summed, and the background where it was added.
        double soma[3] = {0, 0, 0}, fundo[3] = {0, 0, 0}, peso = 0;
        for (int y = 0; y < acesa.height(); ++y)
            for (int x = 0; x < acesa.width(); ++x) {
                const QRgb d = acesa.pixel(x, y), r = repouso.pixel(x, y);
                const double dd[3] = {double(qRed(d) - qRed(r)), double(qGreen(d) - qGreen(r)),
                                      double(qBlue(d) - qBlue(r))};
                const double m = std::abs(dd[0]) + std::abs(dd[1]) + std::abs(dd[2]);
                if (m < 1)
                    continue;
                for (int c = 0; c < 3; ++c)
                    soma[c] += dd[c];
                fundo[0] += qRed(r) * m;
                fundo[1] += qGreen(r) * m;
                fundo[2] += qBlue(r) * m;
                peso += m;
            }
        QVERIFY2(peso > 1000, "the lit glow adds nothing");
        const auto cosseno = [&](const QColor &alvo) {
            const double v[3] = {alvo.red() - fundo[0] / peso, alvo.green() - fundo[1] / peso,
                                 alvo.blue() - fundo[2] / peso};
            double pv = 0, ns = 0, nv = 0;
            for (int c = 0; c < 3; ++c) {
                pv += soma[c] * v[c];
                ns += soma[c] * soma[c];
                nv += v[c] * v[c];
            }
            return pv / std::sqrt(ns * nv + 1e-9);
        };
        const double azul = cosseno(t.azul), branco = cosseno(Qt::white);
        QVERIFY2(azul > 0.95 && azul > branco, qPrintable(QStringLiteral("azul %1, branco %2").arg(azul).arg(branco)));
    }

    // A frame of the pulse repaints only the glow's square from cached
    // parts; it shows what a whole repaint shows there.
    void quadroDoPulsoIgualAoTodo()
    {
        TemaAtual::instancia()->definirTemaId(QStringLiteral("theme-estrela"));
        Abrindo a(nullptr);
        a.resize(900, 600);
        for (const qreal luz : {0.0, 0.4, 1.0}) {
            a.fixarLuz(luz);
            const QImage todo = a.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Around the mark, below it and across the status line.
            const QRect area(a.width() / 2 - 90, a.height() / 2 - 100, 180, 170);
            const QImage quadro = a.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage esperado = todo.copy(area);
            QCOMPARE(quadro.size(), esperado.size());
            int diferentes = 0;
            for (int y = 0; y < quadro.height(); ++y)
                for (int x = 0; x < quadro.width(); ++x) {
                    const QRgb q = quadro.pixel(x, y), e = esperado.pixel(x, y);
                    if (qAbs(qRed(q) - qRed(e)) > 2 || qAbs(qGreen(q) - qGreen(e)) > 2 || qAbs(qBlue(q) - qBlue(e)) > 2)
                        ++diferentes;
                }
            QVERIFY2(diferentes == 0, qPrintable(QStringLiteral("luz %1: %2 pixels differ").arg(luz).arg(diferentes)));
        }
    }

    void anelVazioSemImagem()
    {
        QVERIFY(VistaBrilho::desenharAnel(QSizeF(0, 100), 2).isNull());
        QVERIFY(VistaBrilho::desenharAnel(QSizeF(100, 0.3), 2).isNull());
    }

    void anelForteNaBordaEVazioNoMeio()
    {
        const QImage anel = VistaBrilho::desenharAnel(QSizeF(400, 300), 2);
        QCOMPARE(anel.size(), QSize(800, 600));
        const auto alfa = [&](int x, int y) { return qAlpha(anel.pixel(x, y)); };
        QCOMPARE(alfa(400, 3), 255);                    // the 3-point line at the edge (1.5 inset, scale 2)
        QCOMPARE(alfa(400, 300), 0);                    // the middle stays clear
        QCOMPARE(alfa(400, 2 * 95), 0);                 // nothing past about 92 points
        QVERIFY(alfa(400, 2 * 10) > alfa(400, 2 * 60)); // fading inwards
        QVERIFY(alfa(400, 2 * 60) > 0);
    }

    void cores()
    {
        const Tema &t = Tema::porId(QStringLiteral("theme-apple-dark"));
        const QList<QColor> gravando = BrilhoNoAr::cores(NoAr{true, false, false, true}, t);
        QCOMPARE(gravando.size(), 5);
        QCOMPARE(gravando[0], t.vermelho);
        QCOMPARE(gravando[1], t.laranja);
        QCOMPARE(gravando[3].alphaF(), t.laranja.alphaF() * 0.85f);
        const QList<QColor> tempo = BrilhoNoAr::cores(NoAr{false, true, false, false}, t);
        QCOMPARE(tempo.size(), 6);
        QCOMPARE(tempo[0], t.azul);
        QCOMPARE(tempo[1], t.verde);
        QVERIFY(qAbs(tempo[3].alphaF() - 0.6f) < 0.01f);
    }

    void acendeGiraEApagaParando()
    {
        VistaBrilho v;
        v.resize(300, 200);
        v.show();
        QVERIFY(!v.aceso());
        QTRY_VERIFY(!v.animando());

        const Tema &t = Tema::padrao();
        v.configurar(BrilhoNoAr::cores(NoAr{true}, t), true, true);
        QVERIFY(v.aceso() && v.girando() && v.animando());
        QTRY_VERIFY_WITH_TIMEOUT(v.opacidadeAtual() > 0.999, 2000);
        QVERIFY(v.animando()); // still turning once lit

        // The frame is red at the edge and empty in the middle.
        const QImage q = v.quadroAtual();
        const QRgb borda = q.pixel(q.width() / 2, 3);
        QVERIFY2(qRed(borda) > qBlue(borda) + 40, qPrintable(QString::number(borda, 16)));
        QCOMPARE(qAlpha(q.pixel(q.width() / 2, q.height() / 2)), 0);

        v.configurar(BrilhoNoAr::cores(NoAr{}, t), false, true);
        QTest::qWait(500);
        QVERIFY(v.girando()); // keeps turning while it fades
        QTRY_VERIFY_WITH_TIMEOUT(!v.animando(), 2000);
        QVERIFY(!v.girando());
        QVERIFY(v.opacidadeAtual() < 0.001);
    }

    void movimentoReduzidoAcendeParado()
    {
        VistaBrilho v;
        v.resize(300, 200);
        v.show();
        v.configurar(BrilhoNoAr::cores(NoAr{false, false, true, false}, Tema::padrao()), true, false);
        QVERIFY(v.aceso());
        QVERIFY(!v.girando());
        // Only the fade in runs; then nothing is animated.
        QTRY_VERIFY_WITH_TIMEOUT(!v.animando(), 2000);
        QVERIFY(v.opacidadeAtual() > 0.999);
        const QImage q = v.quadroAtual();
        const QRgb borda = q.pixel(q.width() / 2, 3);
        QVERIFY(qBlue(borda) > qRed(borda)); // blue and green

        // Switching motion back on turns it; off again stops it at once.
        v.configurar(v.cores(), true, true);
        QVERIFY(v.girando());
        v.configurar(v.cores(), true, false);
        QTRY_VERIFY_WITH_TIMEOUT(!v.girando(), 500);
    }

    // A dark ring draws nothing while the window is being resized (it opens
    // sooner), then once it has kept its size; lit, only a new size draws it
    // again.
    void anelSoRedesenhaComTamanhoNovo()
    {
        VistaBrilho v;
        v.resize(300, 200);
        v.show();
        v.resize(320, 220);
        QCOMPARE(v.desenhosDoAnel(), 0);
        v.resize(300, 200);
        QTRY_COMPARE_WITH_TIMEOUT(v.desenhosDoAnel(), 1, 3000);
        QCOMPARE(v.tamanhoDoAnel(), QSize(300, 200));
        v.configurar(BrilhoNoAr::cores(NoAr{true}, Tema::padrao()), true, false);
        QCOMPARE(v.desenhosDoAnel(), 1);
        const int antes = v.desenhosDoAnel();
        v.resize(301, 201);
        QCOMPARE(v.desenhosDoAnel(), antes);
        v.resize(303, 201);
        QCOMPARE(v.desenhosDoAnel(), antes + 1);
        QCOMPARE(v.tamanhoDoAnel(), QSize(303, 201));
    }

    // A resize of a point keeps the drawn ring; its right and bottom edges
    // still glow at the window's new edges.
    void resizePequenoSegueAsBordas()
    {
        VistaBrilho v;
        v.resize(300, 200);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.configurar(BrilhoNoAr::cores(NoAr{true}, Tema::padrao()), true, false);
        QTRY_VERIFY_WITH_TIMEOUT(!v.animando(), 2000);
        const int desenhos = v.desenhosDoAnel();
        v.resize(301, 201);
        QCOMPARE(v.desenhosDoAnel(), desenhos);
        const QImage q = v.quadroAtual();
        const qreal e = q.devicePixelRatio();
        QCOMPARE(q.size(), QSize(int(301 * e), int(201 * e)));
        for (const QPoint &borda : {QPoint(q.width() / 2, q.height() - 1), QPoint(q.width() - 1, q.height() / 2)})
            QVERIFY2(qAlpha(q.pixel(borda)) > 100, qPrintable(QStringLiteral("%1,%2").arg(borda.x()).arg(borda.y())));
    }

    // While it moves, the ring paints over its copy of the background with
    // its light worked out at half the resolution; that stays the whole
    // resolution's light, edge to edge, also at an odd width (the right band
    // then starts on an odd pixel). After a theme change on air the bands
    // show the new background at once, not the copy of the old one.
    void emMovimentoComoATodaResolucao_data()
    {
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<bool>("trocarTema");
        QTest::newRow("par") << QSize(640, 410) << false;
        QTest::newRow("impar") << QSize(641, 411) << false;
        QTest::newRow("tema trocado no ar") << QSize(640, 410) << true;
    }
    void emMovimentoComoATodaResolucao()
    {
        QFETCH(QSize, tamanho);
        QFETCH(bool, trocarTema);
        TemaAtual::instancia()->definirTemaId(QStringLiteral("theme-apple-light"));
        QWidget janela;
        janela.resize(tamanho);
        janelaOndrel(&janela);
        auto *v = new VistaBrilho(&janela);
        v->setGeometry(janela.rect());
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        v->configurar(BrilhoNoAr::cores(NoAr{true}, Tema::padrao()), true, true);
        QTRY_VERIFY(v->sobreCopia());
        QTRY_VERIFY_WITH_TIMEOUT(v->opacidadeAtual() > 0.999, 2000);
        if (trocarTema) {
            QVERIFY2(sobreOFundo(janela, v).media < 1.0, qPrintable(sobreOFundo(janela, v).texto()));
            TemaAtual::instancia()->definirTemaId(QStringLiteral("theme-apple-dark"));
            QApplication::processEvents();
            QVERIFY(v->sobreCopia());
        }
        // On the window's two outermost lines of pixels, at an odd side, the
        // whole resolution's mask is not scaled exactly twice from the half
        // size, so the last pixels of its corners differ a little (about 18
        // of 255) while the ring moves.
        const Diferenca d = sobreOFundo(janela, v);
        qInfo("%s", qPrintable(d.texto()));
        QVERIFY2(d.maior <= 20 && d.maiorNaBorda <= 24 && d.media < 1.0, qPrintable(d.texto()));
    }

    void cliquePassaParaBaixo()
    {
        QWidget janela;
        janela.resize(400, 300);
        auto *botao = new QPushButton(QStringLiteral("página"), &janela);
        botao->setGeometry(0, 0, 400, 300);
        auto *v = new VistaBrilho(&janela);
        v->setGeometry(0, 0, 400, 300);
        v->configurar(BrilhoNoAr::cores(NoAr{true}, Tema::padrao()), true, true);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // Where the ring is brightest, the widget under the pointer is the page.
        QCOMPARE(janela.childAt(QPoint(200, 2)), botao);
        QCOMPARE(janela.childAt(QPoint(3, 150)), botao);
    }

    // Renders the ring over the theme background for a look.
    void imagem()
    {
        for (const QString &id : {QStringLiteral("theme-apple-dark"), QStringLiteral("theme-apple-light")}) {
            TemaAtual::instancia()->definirTemaId(id);
            QWidget janela;
            janela.resize(640, 410);
            janelaOndrel(&janela);
            auto *v = new VistaBrilho(&janela);
            v->setGeometry(janela.rect());
            v->configurar(BrilhoNoAr::cores(NoAr{id.endsWith("dark")}, TemaAtual::atual()), true, false);
            janela.show();
            QVERIFY(QTest::qWaitForWindowExposed(&janela));
            QTRY_VERIFY(!v->animando());
            const QImage img = janela.grab().toImage();
            QVERIFY(!img.isNull());
            const QString saida = qEnvironmentVariable("VARKELO_PNG_DIR");
            if (!saida.isEmpty())
                img.save(saida + QStringLiteral("/brilho-%1.png").arg(id));
        }
    }
};

QV_TESTE_COM_GUI(TesteBrilhoNoAr)
#include "tst_brilho_no_ar.moc"
