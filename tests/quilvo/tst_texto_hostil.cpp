// Every section of the main window and the tray panel over stand-ins that
// serve hostile text in every field they own (tests/comum/TextosHostis):
// each section is drawn, each chip hovered, each deletion question and tag
// menu opened. Fails when anything opens the sentinel FIFO the texts name,
// and when a row lays out more than the cap (checked on what each view lays
// out, and on the terminal's row heights, never on time).
#include "Ambiente.h"
#include "core/admin/AcoesDosProjetos.h"
#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "quilvo/ui/secoes/SecaoProjetos.h"
#include "EstadoDeTeste.h"
#include "quilvo/ui/secoes/FluxoDeChips.h"
#include "quilvo/ui/componentes/ListaDeLinhas.h"
#include "quilvo/ui/secoes/SecaoDiario.h"
#include "quilvo/ui/bandeja/ConteudoDaBandeja.h"
#include "core/admin/ModeloProjetos.h"
#include "ondrel/OndrelFontes.h"
#include "quilvo/ui/bandeja/PainelDaBandeja.h"
#include "PainelDeTeste.h"
#include "quilvo/ui/janela/PainelPrincipal.h"
#include "core/painel/PainelRemoto.h"
#include "quilvo/ui/secoes/SecaoDesenvolvimento.h"
#include "ServidorLocal.h"
#include "quilvo/ui/componentes/Texto.h"
#include "quilvo/ui/componentes/TextoDeFora.h"
#include "TextosHostis.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace {

constexpr int teto = TextoDeFora::limite + 1; // the cap and its "…"

// What a label lays out, read as text.
QString lidoDe(const QLabel *l)
{
    return l->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
}

// Every text of `raiz` within the cap; the first that is not, named.
QString alemDoTeto(QWidget *raiz)
{
    for (const Texto *t : raiz->findChildren<Texto *>())
        if (t->desenhavel().size() > teto)
            return QStringLiteral("Texto %1: %2").arg(t->objectName()).arg(t->desenhavel().size());
    for (const QLabel *l : raiz->findChildren<QLabel *>())
        if (lidoDe(l).size() > teto)
            return QStringLiteral("QLabel %1: %2").arg(l->objectName()).arg(lidoDe(l).size());
    return {};
}

// Hovers every chip of every flow under `raiz`: the tooltip is shown (and
// so laid out) for each.
int passarSobreChips(QWidget *raiz)
{
    int vistas = 0;
    for (FluxoDeChips *f : raiz->findChildren<FluxoDeChips *>()) {
        for (const QRectF &r : f->posicoes()) {
            const QPoint p = r.center().toPoint();
            QHelpEvent e(QEvent::ToolTip, p, f->mapToGlobal(p));
            QApplication::sendEvent(f, &e);
            if (QToolTip::isVisible())
                ++vistas;
            QApplication::processEvents();
        }
    }
    QToolTip::hideText();
    return vistas;
}

} // namespace

class TesteTextoHostil : public QObject {
    Q_OBJECT
    QTemporaryDir pasta;
    std::unique_ptr<TextosHostis::Sentinela> fifo;
    ServidorLocal servidor;
    PainelDeTeste painel;
    int casos = 0;

private slots:
    void initTestCase()
    {
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
        OndrelFontes::registrar();
        fifo = std::make_unique<TextosHostis::Sentinela>(pasta.path());
        QVERIFY(fifo->criada());
        casos = int(TextosHostis::tabela(fifo->caminho()).size());
        QVERIFY2(servidor.iniciar(), qPrintable(servidor.saida()));
        QVERIFY2(painel.iniciar(), qPrintable(painel.saida()));
        QVERIFY(TextosHostis::servir(servidor, fifo->caminho()));
        QVERIFY(TextosHostis::servir(painel, fifo->caminho()));
        // The shared panel client speaks to the stand-in.
        qputenv("QUILVO_PAINEL_URL", painel.url().toUtf8());
    }

    void cleanup() { QVERIFY2(!fifo->foiAberto(), "a view opened the FIFO named in a text"); }

    void cadaSecaoEPerguntas()
    {
        auto e = estadoComEscopo(servidor.urlTexto(), ServidorLocal::tokenDemo());
        QVERIFY(e->escopo());
        e->atualizarStatus();
        QTRY_VERIFY_WITH_TIMEOUT(e->status() && e->sessoes().size() == casos, 20000);
        for (const TextosHostis::Caso &c : TextosHostis::tabela(fifo->caminho()))
            e->processo()->adicionarLog(c.texto);
        e->processo()->adicionarLog(TextosHostis::linhaQuaseMiB());
        qputenv("QUILVO_BANCADA_TOKEN", PainelDeTeste::tokenAdmin().toUtf8());
        AppState::recalcularBancadaParaTestes();

        PainelPrincipal j(e.get());
        j.resize(1100, 800);
        j.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        for (SecaoPainel s : PainelPrincipal::todasAsSecoes()) {
            e->setSecaoPainel(s);
            QTRY_COMPARE(j.secaoMostrada(), std::optional<SecaoPainel>(s));
            j.concluirEntrada();
            QWidget *c = j.conteudoAtual();
            QVERIFY(c);
            if (s == SecaoPainel::desenvolvimento) {
                // Entered, with every hostile line, message and item in.
                PainelRemoto *r = PainelRemoto::compartilhado();
                QTRY_VERIFY_WITH_TIMEOUT(r->situacao().caso == Situacao::Caso::dentro, 20000);
                QTRY_VERIFY_WITH_TIMEOUT(r->linhas().size() >= casos * 6 && r->falas().size() == casos + 1
                                             && r->pontas().size() == casos,
                                         20000);
                QTRY_VERIFY_WITH_TIMEOUT(c->findChildren<QLabel *>(QStringLiteral("texto")).size() == casos + 1, 20000);
                auto *lista = c->findChild<QListView *>(QStringLiteral("terminal"));
                QVERIFY(lista);
                QTRY_COMPARE(lista->model()->rowCount(), int(r->linhas().size()));
                j.grab();
                // A row's height follows what it lays out: a line just under
                // 1 MiB would be thousands of lines tall uncut.
                QVERIFY(lista->viewport()->width() > 300);
                for (int i = 0; i < lista->model()->rowCount(); ++i)
                    QVERIFY2(lista->visualRect(lista->model()->index(i, 0)).height() < 2000,
                             qPrintable(QStringLiteral("terminal row %1: %2")
                                            .arg(i)
                                            .arg(lista->visualRect(lista->model()->index(i, 0)).height())));
            }
            if (s == SecaoPainel::diario) {
                auto *log = c->findChild<SecaoDiario *>();
                QVERIFY(log);
                const QFontMetricsF fm(SecaoDiario::fonte());
                for (const QString &l : log->linhas())
                    QVERIFY(SecaoDiario::pedacosDaLinha(l, fm, 800).join(QString()).size() <= teto);
            }
            j.grab();
            QCOMPARE(alemDoTeto(c), QString());
            passarSobreChips(c);
            // Tooltips of the section's buttons (certificate links among them).
            for (QAbstractButton *b : c->findChildren<QAbstractButton *>()) {
                if (b->toolTip().isEmpty() || !b->isVisible())
                    continue;
                QVERIFY2(b->toolTip().startsWith(QStringLiteral("<qt>")) || !Qt::mightBeRichText(b->toolTip()),
                         qPrintable(b->toolTip().left(80)));
                QHelpEvent ajuda(QEvent::ToolTip, QPoint(2, 2), b->mapToGlobal(QPoint(2, 2)));
                QApplication::sendEvent(b, &ajuda);
                QApplication::processEvents();
            }
            QToolTip::hideText();
            if (s == SecaoPainel::projetos)
                perguntasDoEscopo(c->findChild<SecaoProjetos *>());
            QVERIFY2(!fifo->foiAberto(), qPrintable(PainelPrincipal::tituloDaSecao(s)));
        }
        PainelRemoto::compartilhado()->sair();
    }

    void painelDaBandeja()
    {
        auto e = estadoComEscopo(servidor.urlTexto(), ServidorLocal::tokenDemo());
        e->atualizarStatus();
        QTRY_VERIFY_WITH_TIMEOUT(e->status() && e->sessoes().size() == casos, 20000);
        ConteudoDaBandeja c(e.get(), false);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QVERIFY(c.painel());
        c.grab();
        QCOMPARE(alemDoTeto(&c), QString());
        QVERIFY(passarSobreChips(&c) > 0);
    }

private:
    // Each project's deletion question and tag menu, opened and drawn.
    void perguntasDoEscopo(SecaoProjetos *tab)
    {
        QVERIFY(tab);
        ModeloProjetos *m = tab->acoes()->modelo();
        int perguntas = 0;
        for (int i = 0; i < m->rowCount(); ++i) {
            if (m->linha(i).tipo != ModeloProjetos::TipoLinha::projeto)
                continue;
            tab->acionar(i, SecaoProjetos::Controle::apagar);
            QTRY_VERIFY(tab->confirmacao() && tab->confirmacao()->isVisible());
            QMessageBox *q = tab->confirmacao();
            QCOMPARE(q->textFormat(), Qt::PlainText);
            QVERIFY(q->text().size() < 200);
            QVERIFY(q->width() < 1200); // a 10,000-character name does not widen it
            q->grab();
            QTest::keyClick(q->focusWidget() ? q->focusWidget() : q, Qt::Key_Return); // keeps the project
            QTRY_VERIFY(!tab->acoes()->confirmandoApagar());
            QVERIFY(!tab->acoes()->acaoEmAndamento());
            if (QMenu *menu = tab->menuDeTags(i)) {
                menu->popup(QPoint(10, 10));
                for (QMenu *sub : menu->findChildren<QMenu *>()) {
                    sub->popup(QPoint(20, 20));
                    for (QAction *a : sub->actions())
                        QVERIFY(a->text().size() < 200);
                    QVERIFY(sub->width() < 1200);
                    sub->close();
                }
                menu->close();
            }
            ++perguntas;
        }
        QCOMPARE(perguntas, casos);
    }
};

QV_TESTE_COM_GUI(TesteTextoHostil)
#include "tst_texto_hostil.moc"
