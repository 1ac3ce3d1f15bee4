// The main window holding up against the stand-in server, offscreen: every
// block of Ajustes is painted once scrolled to, the scroll range ends with
// the laid-out content, long texts are shown whole, and the keyboard reaches
// every control with the ring on.
#include "Ambiente.h"
#include "EstadoDeTeste.h"
#include "ServidorLocal.h"
#include "core/comum/Resumos.h"
#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/janela/CartaoServidor.h"
#include "quilvo/ui/secoes/CartaoLinkDireto.h"
#include "quilvo/ui/secoes/SecaoDiario.h"
#include "ondrel/Tipografia.h"
#include "ondrel/OndrelFontes.h"
#include "ondrel/Aparecer.h"
#include "ondrel/EfeitoOndrel.h"
#include "ondrel/Contraste.h"
#include "ondrel/Medidas.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/janela/PainelPrincipal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QLabel>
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

    // Sentences that are final are said whole: the server card's idle
    // sentences at the card widths of the overview's grid.
    void frasesDoServidorInteiras()
    {
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("tok-frases"));
        CartaoServidor c(e.get());
        auto *ocioso = c.findChild<Texto *>(QStringLiteral("ocioso"));
        QVERIFY(ocioso);
        auto status = [](std::optional<bool> o, std::optional<bool> correndo) {
            StatusResposta s;
            s.ocioso = o;
            s.correndo = correndo;
            return std::optional<StatusResposta>(s);
        };
        const QList<std::optional<StatusResposta>> casos{std::nullopt, status(std::nullopt, std::nullopt),
                                                         status(true, false), status(false, false),
                                                         status(false, true)};
        c.show();
        for (const auto &caso : casos) {
            const QString frase = Resumos::textoOcioso(caso);
            ocioso->setTexto(frase);
            for (int largura : {300, 368, 420}) {
                c.resize(largura, c.heightForWidth(largura) > 0 ? c.heightForWidth(largura) : c.sizeHint().height());
                c.layout()->activate();
                QCoreApplication::processEvents();
                const QRect precisa = QFontMetrics(Tipografia::legenda())
                                          .boundingRect(QRect(0, 0, ocioso->width(), 10000), Qt::TextWordWrap, frase);
                QVERIFY2(ocioso->desenhavel() == frase && precisa.height() <= ocioso->height()
                             && precisa.width() <= ocioso->width(),
                         qPrintable(QStringLiteral("%1 a %2").arg(frase).arg(largura)));
            }
        }
    }

    // The diary opens at its newest line and a long line wraps, so its end
    // can be read at the bottom of the scroll.
    void diarioMostraALinhaInteira()
    {
        auto e = estadoPara(QStringLiteral("http://127.0.0.1:9"), QString());
        for (int i = 0; i < 80; ++i)
            e->processo()->adicionarLog(QStringLiteral("linha %1").arg(i));
        const QString longa = QStringLiteral("erro: ") + QString(180, QLatin1Char('a')) + QStringLiteral(" FIM");
        QCOMPARE(longa.size(), 190);
        e->processo()->adicionarLog(longa);
        SecaoDiario log(e.get());
        log.resize(520, 300);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        QScrollBar *b = log.verticalScrollBar();
        QTRY_VERIFY(b->maximum() > 0 && b->value() == b->maximum());
        const QStringList pedacos = SecaoDiario::pedacosDaLinha(longa, QFontMetricsF(SecaoDiario::fonte()),
                                                                log.viewport()->width());
        QVERIFY(pedacos.size() >= 2);
        QCOMPARE(pedacos.join(QString()), longa);
        for (const QString &p : pedacos)
            QVERIFY(QFontMetricsF(SecaoDiario::fonte()).horizontalAdvance(p) <= log.viewport()->width());
        // at the bottom, the end of the content is the end of the view
        QCOMPARE(log.widget()->height() - b->value(), log.viewport()->height());
        // a new line keeps the view at the newest
        e->processo()->adicionarLog(QStringLiteral("mais uma"));
        QTRY_COMPARE(b->value(), b->maximum());
        // scrolled up, it stays where the person reads
        b->setValue(0);
        e->processo()->adicionarLog(QStringLiteral("e outra"));
        QTest::qWait(20);
        QCOMPARE(b->value(), 0);
    }

    // The direct addresses are read whole on the narrowest card, and the
    // QR picker is never cut.
    void enderecosInteirosNoCartaoEstreito()
    {
        CartaoLinkDireto c(nullptr, false);
        c.fixarEnderecos(QStringLiteral("https://estudio-de-gravacao-2.local:1441/"),
                         QStringLiteral("http://172.16.123.234:1440/"));
        c.setVerQr(true);
        for (int largura : {238, 300, 420}) {
            c.resize(largura, c.heightForWidth(largura) > 0 ? c.heightForWidth(largura) : c.sizeHint().height());
            c.show();
            c.layout()->activate();
            QCoreApplication::processEvents();
            QList<QLabel *> enderecos = c.findChildren<QLabel *>();
            enderecos.removeIf([](QLabel *l) { return !l->isVisible(); });
            QCOMPARE(enderecos.size(), 2);
            for (QLabel *l : enderecos) {
                // whole, over more than one line only when it must
                const QString inteiro = QString(l->text()).remove(QLatin1Char('\n'));
                QVERIFY2(inteiro == QStringLiteral("https://estudio-de-gravacao-2.local:1441")
                             || inteiro == QStringLiteral("http://172.16.123.234:1440"),
                         qPrintable(QStringLiteral("%1 a %2").arg(l->text()).arg(largura)));
                for (const QString &linha : l->text().split(QLatin1Char('\n')))
                    QVERIFY(QFontMetrics(l->font()).horizontalAdvance(linha) <= l->width());
                QVERIFY(l->height() >= QFontMetrics(l->font()).lineSpacing() * (l->text().count(QLatin1Char('\n')) + 1));
                if (largura == 420)
                    QVERIFY(!l->text().contains(QLatin1Char('\n')));
                QVERIFY(c.rect().contains(QRect(l->mapTo(&c, QPoint(0, 0)), l->size())));
            }
            QWidget *seletor = c.findChild<QWidget *>(QStringLiteral("seletor-qr"));
            QVERIFY(seletor && seletor->isVisible());
            QVERIFY2(c.rect().contains(QRect(seletor->mapTo(&c, QPoint(0, 0)), seletor->size())),
                     qPrintable(QString::number(largura)));
        }
        // the picker by keyboard
        QWidget *seletor = c.findChild<QWidget *>(QStringLiteral("seletor-qr"));
        QVERIFY(seletor->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(seletor, Qt::Key_Right);
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(QStringLiteral("http://172.16.123.234:1440/")));
        QTest::keyClick(seletor, Qt::Key_Space);
        QCOMPARE(c.enderecoDoQr(), std::optional<QString>(QStringLiteral("https://estudio-de-gravacao-2.local:1441/")));
    }

    // The same table on rendered pixels: the overview in every theme, each
    // text's darkest-or-lightest pixel against what surrounds it.
    void textosLegiveisNaTela_data()
    {
        QTest::addColumn<QString>("tema");
        for (const Tema &t : Tema::todos())
            QTest::newRow(qPrintable(t.id)) << t.id;
    }
    void textosLegiveisNaTela()
    {
        QFETCH(QString, tema);
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        e->setPerfil(Perfil::tecnico);
        e->setSecaoPainel(SecaoPainel::geral);
        e->escolherTema(tema);
        PainelPrincipal j(e.get());
        j.resize(PainelPrincipal::larguraPadrao, 1000); // every card of the profile in view
        j.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        j.concluirEntrada();
        QCOMPARE(TemaAtual::instancia()->temaId(), tema);
        const QList<Aparecer *> entradas = j.findChildren<Aparecer *>();
        QTRY_VERIFY(std::all_of(entradas.begin(), entradas.end(), [](Aparecer *a) { return a->progresso() == 1.0; }));
        const QImage foto = j.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int vistos = 0;
        for (QWidget *w : j.findChildren<QWidget *>()) {
            double minimo = Contraste::texto;
            if (auto *t = qobject_cast<Texto *>(w)) {
                if (t->texto().trimmed().isEmpty())
                    continue;
            } else if (qobject_cast<TituloDeSecao *>(w)) {
                minimo = Contraste::grande; // the title; its subtitle is checked at 4.5 by the table
            } else if (auto *l = qobject_cast<QLabel *>(w)) {
                if (l->text().trimmed().isEmpty())
                    continue; // an address of the link card
            } else if (!qobject_cast<Rotulo *>(w)) {
                continue;
            }
            const QRect r = QRect(w->mapTo(&j, QPoint(0, 0)), w->size()).intersected(foto.rect());
            if (!w->isVisibleTo(&j) || r.height() < 8 || r.width() < 8)
                continue;
            // The surround: the most frequent colour; the ink: the pixel
            // that stands out most from it.
            QHash<QRgb, int> conta;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ++conta[foto.pixel(x, y)];
            QRgb fundo = 0;
            int maisVisto = 0;
            for (auto it = conta.cbegin(); it != conta.cend(); ++it)
                if (it.value() > maisVisto) {
                    maisVisto = it.value();
                    fundo = it.key();
                }
            double melhor = 1;
            for (auto it = conta.cbegin(); it != conta.cend(); ++it)
                melhor = std::max(melhor, Contraste::razao(QColor(it.key()), QColor(fundo)));
            // Antialiasing keeps a glyph's core at full ink; allow a little.
            QVERIFY2(melhor >= minimo - 0.25, qPrintable(QStringLiteral("%1 \"%2\": %3 em %4")
                                                            .arg(QString::fromLatin1(w->metaObject()->className()),
                                                                 qobject_cast<Texto *>(w) ? qobject_cast<Texto *>(w)->texto()
                                                                                          : w->objectName())
                                                            .arg(melhor, 0, 'f', 2)
                                                            .arg(QColor(fundo).name())));
            ++vistos;
        }
        QVERIFY(vistos > 10);
        e->escolherTema(Tema::padrao().id);
    }

    // Tab walks every section: each stop shows a ring (what it draws with
    // the keyboard focus differs from what it draws without), and every
    // control of the section is a stop.
    void tabAlcancaCadaControleComOAnel_data()
    {
        QTest::addColumn<SecaoPainel>("secao");
        for (SecaoPainel sp : PainelPrincipal::todasAsSecoes())
            QTest::newRow(qPrintable(PainelPrincipal::tituloDaSecao(sp))) << sp;
    }
    void tabAlcancaCadaControleComOAnel()
    {
        QFETCH(SecaoPainel, secao);
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        e->setSecaoPainel(secao);
        PainelPrincipal j(e.get());
        j.resize(PainelPrincipal::larguraPadrao, PainelPrincipal::alturaPadrao);
        j.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        j.activateWindow();
        j.concluirEntrada();
        QTest::qWait(50);
        QWidget *inicio = j.findChild<QWidget *>(QStringLiteral("secao-") + Secoes::textoDaSecao(secao));
        QVERIFY(inicio);
        inicio->clearFocus(); // the window may have handed it the focus already, not by Tab
        inicio->setFocus(Qt::TabFocusReason);
        QSet<QWidget *> visitados;
        QStringList semAnel;
        for (int i = 0; i < 300; ++i) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY(w);
            if (visitados.contains(w))
                break;
            visitados.insert(w);
            j.rolagem()->ensureWidgetVisible(w, 0, 0);
            const QImage com = w->grab().toImage();
            w->clearFocus();
            const QImage sem = w->grab().toImage();
            w->setFocus(Qt::TabFocusReason);
            if (com == sem)
                semAnel << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName()
                        + QLatin1Char(':') + w->accessibleName();
            QTest::keyClick(w, Qt::Key_Tab);
        }
        QVERIFY2(semAnel.isEmpty(), qPrintable(semAnel.join(QStringLiteral(", "))));
        QStringList fora;
        for (QWidget *w : j.conteudoAtual()->findChildren<QWidget *>()) {
            const bool controle = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                || qobject_cast<QAbstractItemView *>(w) || (w->focusPolicy() & Qt::TabFocus);
            if (controle && w->isVisibleTo(&j) && w->isEnabled() && !visitados.contains(w))
                fora << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName()
                        + QLatin1Char(':') + w->accessibleName();
        }
        QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TesteJanelaFirme)
#include "tst_janela_firme.moc"
