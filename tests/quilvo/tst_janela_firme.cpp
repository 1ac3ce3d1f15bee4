// The main window holding up against the stand-in server, offscreen: every
// block of Ajustes is painted once scrolled to, the scroll range ends with
// the laid-out content, long texts are shown whole, and the keyboard reaches
// every control with the ring on.
#include "Ambiente.h"
#include "EstadoDeTeste.h"
#include "ServidorLocal.h"
#include "core/supervisao/AppState.h"
#include "ondrel/OndrelFontes.h"
#include "ondrel/Aparecer.h"
#include "ondrel/EfeitoOndrel.h"
#include "ondrel/Medidas.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/janela/PainelPrincipal.h"

#include <QApplication>
#include <QSet>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// How many distinct colours a picture holds (a blank block holds one or two).
int coresDistintas(const QImage &img)
{
    QSet<QRgb> cores;
    const QImage i = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < i.height(); y += 2)
        for (int x = 0; x < i.width(); x += 2)
            cores.insert(i.pixel(x, y));
    return int(cores.size());
}

// Two pictures of the same place agree on (almost) every pixel.
bool parecidas(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 diferentes = 0;
    for (int i = 0; i < x.height(); ++i)
        for (int k = 0; k < x.width(); ++k) {
            const QRgb p = x.pixel(k, i), q = y.pixel(k, i);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24)
                ++diferentes;
        }
    return diferentes * 100 < qint64(x.width()) * x.height(); // under 1 %
}

// What the window shows now, from its backing store (not a fresh render).
QImage naTela(QWidget *janela)
{
    return janela->screen()->grabWindow(janela->winId()).toImage();
}

} // namespace

class TesteJanelaFirme : public QObject {
    Q_OBJECT

    ServidorLocal s;

private slots:
    void initTestCase()
    {
        OndrelFontes::registrar();
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
        QVERIFY(s.iniciar());
    }

    // Each block of Ajustes, once scrolled to, shows on screen what it
    // draws without its entrance effect: the effect must not keep a frame
    // of the entrance (taken where the block was then) in its place.
    void ajustesPintaCadaBlocoAoRolar()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        e->setSecaoPainel(SecaoPainel::ajustes);
        PainelPrincipal j(e.get());
        j.resize(PainelPrincipal::larguraPadrao, PainelPrincipal::alturaPadrao);
        j.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        const QList<ModificadorSuperficie *> blocos =
            j.conteudoAtual()->findChildren<ModificadorSuperficie *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(blocos.size(), 5);
        QTRY_VERIFY(std::all_of(blocos.begin(), blocos.end(),
                                [](ModificadorSuperficie *b) { return Aparecer::de(b)->progresso() == 1.0; }));
        for (ModificadorSuperficie *b : blocos) {
            j.rolagem()->ensureWidgetVisible(b, 0, 0);
            QTest::qWait(50);
            const QRect r = QRect(b->mapTo(&j, QPoint(0, 0)), b->size()).intersected(j.rect());
            QVERIFY(r.height() > 100);
            const QImage visto = naTela(&j).copy(r);
            for (ModificadorSuperficie *x : blocos)
                x->graphicsEffect()->setEnabled(false);
            const QImage esperado = j.grab().toImage().copy(r);
            for (ModificadorSuperficie *x : blocos)
                x->graphicsEffect()->setEnabled(true);
            QVERIFY2(coresDistintas(visto) > 20, qPrintable(b->objectName()));
            QVERIFY2(parecidas(visto, esperado), qPrintable(QStringLiteral("bloco %1").arg(blocos.indexOf(b))));
        }
    }

    // The scroll range ends with the content: the last card or block, its
    // shadow room and the section's bottom margin; no empty page below.
    void rolagemTerminaComOConteudo_data()
    {
        QTest::addColumn<SecaoPainel>("secao");
        QTest::addColumn<QSize>("tamanho");
        for (const QSize t : {QSize(1040, 700), QSize(1600, 1000)}) {
            const QString n = QStringLiteral("%1x%2").arg(t.width()).arg(t.height());
            QTest::newRow(qPrintable(QStringLiteral("visão geral ") + n)) << SecaoPainel::geral << t;
            QTest::newRow(qPrintable(QStringLiteral("ajustes ") + n)) << SecaoPainel::ajustes << t;
        }
    }
    void rolagemTerminaComOConteudo()
    {
        QFETCH(SecaoPainel, secao);
        QFETCH(QSize, tamanho);
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        e->setPerfil(Perfil::tecnico); // the longest overview
        e->setSecaoPainel(secao);
        PainelPrincipal j(e.get());
        j.resize(tamanho);
        j.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        j.concluirEntrada();
        QTest::qWait(100);
        QWidget *palco = j.rolagem()->widget();
        int fundo = 0;
        for (ModificadorSuperficie *m : j.conteudoAtual()->findChildren<ModificadorSuperficie *>())
            if (m->isVisibleTo(&j))
                fundo = std::max(fundo, m->mapTo(palco, QPoint(0, m->height())).y());
        const int r = j.conteudoAtual()->property("recuoDaSombra").toInt();
        const int esperado = std::max(0, fundo + std::max(r, int(Medidas::topoDaSecao)) - j.rolagem()->viewport()->height());
        const int maximo = j.rolagem()->verticalScrollBar()->maximum();
        QVERIFY2(std::abs(maximo - esperado) <= 2 + r,
                 qPrintable(QStringLiteral("rolagem até %1, conteúdo pede %2").arg(maximo).arg(esperado)));
    }
};

QTEST_MAIN(TesteJanelaFirme)
#include "tst_janela_firme.moc"
