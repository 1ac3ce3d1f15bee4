// The projects, token and network views, offscreen, against the stand-in
// server: clicks on the painted controls reach the server (data files
// checked), the deletion question, the "Tags" menu, enabled states, the
// failure text, a 2,000-project scope, and the network rows' labels,
// buttons and certificate link.
#include "core/admin/AcoesDosProjetos.h"
#include "Ambiente.h"
#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "quilvo/ui/componentes/CampoDeTexto.h"
#include "core/admin/AcoesDasPessoas.h"
#include "quilvo/ui/secoes/SecaoPessoas.h"
#include "quilvo/ui/secoes/SecaoProjetos.h"
#include "EstadoDeTeste.h"
#include "Esperar.h"
#include "galeria/Galeria.h"
#include "quilvo/ui/componentes/ListaDeLinhas.h"
#include "core/admin/AcoesDaRede.h"
#include "core/admin/ModeloPessoas.h"
#include "quilvo/ui/secoes/SecaoRede.h"
#include "ServidorLocal.h"
#include "quilvo/ui/componentes/SeletorSegmentado.h"
#include "quilvo/ui/componentes/Texto.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocumentFragment>

namespace {

// Gathers the visible strings under raiz in three passes: each Texto's texto(), each button's
// text, and the accessible name of each child named "etiqueta". Visibility is judged with
// isVisibleTo(raiz), so it also works on a section that was never shown. Callers only test
// membership with contains, so the order and any repeats in the list don't matter.
QStringList textosDe(QWidget *raiz)
{
    QStringList r;
    for (Texto *t : raiz->findChildren<Texto *>())
        if (t->isVisibleTo(raiz))
            r << t->texto();
    for (QAbstractButton *b : raiz->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(raiz))
            r << b->text();
    // Children named "etiqueta" add their accessibleName, which is the only string this helper
    // reads from them.
    for (QWidget *w : raiz->findChildren<QWidget *>(QStringLiteral("etiqueta")))
        if (w->isVisibleTo(raiz))
            r << w->accessibleName();
    return r;
}

} // namespace

// A single ServidorLocal is started once in initTestCase and shared by every test function. init
// resets it before each one, so a test may archive, delete or move items in its data files without
// affecting the next.
class TesteAdminVisual : public QObject {
    Q_OBJECT

    ServidorLocal s;

    // The row of `id` (a project unless `tipo` says otherwise).
    static int linhaDe(SecaoProjetos &tab, const QString &id,
                       ModeloProjetos::TipoLinha tipo = ModeloProjetos::TipoLinha::projeto)
    {
        // Scans the model's current rows one by one. Matching tipo as well as id lets one id be
        // looked up as a project, a núcleo or a title row. It returns -1 when nothing matches,
        // which apagar relies on to see a deleted project leave the list.
        const auto &ls = tab.acoes()->modelo()->linhas();
        for (int i = 0; i < ls.size(); ++i)
            if (ls[i].id == id && ls[i].tipo == tipo)
                return i;
        return -1;
    }
    // A real click on a painted control of a row.
    static void clicar(SecaoProjetos &tab, int linha, SecaoProjetos::Controle c)
    {
        // Clicks where the control is drawn instead of calling it, so the row's hit-testing runs
        // as it would for a user. The row is scrolled into view first, because a row outside the
        // viewport would give a click point outside it.
        ListaDeLinhas *l = tab.lista();
        const QModelIndex i = l->model()->index(linha, 0);
        l->scrollTo(i);
        const QRect r = l->visualRect(i);
        // controles pairs each control of the row with its zone inside r. The first pair whose
        // control equals c gets a left click at the centre of its zone. The zone is
        // floating-point, so the centre is rounded with toPoint.
        for (const auto &[quem, zona] : SecaoProjetos::controles(tab.acoes()->modelo()->linha(linha), r))
            if (quem == c) {
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, zona.center().toPoint());
                return;
            }
        // QFAIL records the failure and returns only from this helper, so the calling test keeps
        // running after it.
        QFAIL("no such control on the row");
    }

private slots:
    // If the server can't start, the whole run stops here instead of every test failing on its
    // requests.
    void initTestCase() { QVERIFY(s.iniciar()); }
    void init()
    {
        // Painting must never trip Qt's painter checks (nested effects do).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|paint device")));
        // The "restaurar" control is sent before the three data files are restored. This way
        // responses forced by "responder", "irmaos" or "status" in an earlier test are not carried
        // into the next one.
        s.controle(QStringLiteral("restaurar"));
        QVERIFY(s.restaurarDados({"produtoras.json", "nucleos.json", "projetos.json"}));
    }

    void escopoVazio()
    {
        // estadoPara gives a state with no scope loaded. Both sections must show their
        // placeholder, and the project list must stay hidden.
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        SecaoProjetos tab(e.get());
        QVERIFY(textosDe(&tab).contains("Nenhum dado carregado ainda."));
        QVERIFY(!tab.lista()->isVisibleTo(&tab));
        SecaoPessoas emitir(e.get());
        QVERIFY(textosDe(&emitir).contains("Carregue os projetos na aba anterior primeiro."));
    }

    // A project asks before deletion; "Cancelar" keeps it, "Apagar" removes
    // it. A núcleo goes at once.
    void apagar()
    {
        // The section is shown and exposed because the clicks go through real mouse events on the
        // viewport, and the confirmation box must be able to appear.
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        SecaoProjetos tab(e.get());
        tab.resize(900, 800);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        clicar(tab, linhaDe(tab, "proj-mare"), SecaoProjetos::Controle::apagar);
        // The box is created after the click is handled, so the test waits for it instead of
        // checking at once.
        QTRY_VERIFY(tab.confirmacao());
        QMessageBox *caixa = tab.confirmacao();
        // The name is plain text inside a direction isolate (FSI … PDI).
        QCOMPARE(caixa->text(), QString::fromUtf8("Apagar \"\u2068Maré Alta\u2069\" de vez?"));
        QCOMPARE(caixa->textFormat(), Qt::PlainText);
        QCOMPARE(caixa->informativeText(),
                 QString::fromUtf8(
                     "Não tem desfazer. Se só quer tirar da lista sem perder nada, arquive em vez de apagar."));
        QStringList botoes;
        QAbstractButton *apagar = nullptr, *cancelar = nullptr;
        // Any button with DestructiveRole becomes apagar and any other becomes cancelar. Together
        // with the count of two, the label checks below prove that the destructive role sits on
        // "Apagar" and nowhere else.
        for (QAbstractButton *b : caixa->buttons()) {
            botoes << b->text();
            (caixa->buttonRole(b) == QMessageBox::DestructiveRole ? apagar : cancelar) = b;
        }
        QCOMPARE(botoes.size(), 2);
        QCOMPARE(apagar->text(), QStringLiteral("Apagar"));
        QCOMPARE(cancelar->text(), QStringLiteral("Cancelar"));
        cancelar->click();
        QTRY_VERIFY(!tab.acoes()->confirmandoApagar());
        QVERIFY(!s.itemDosDados("projetos.json", "proj-mare").isEmpty());

        // Return and Escape take the safe answer; "Apagar" is reached by Tab.
        for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            clicar(tab, linhaDe(tab, "proj-mare"), SecaoProjetos::Controle::apagar);
            QTRY_VERIFY(tab.confirmacao() && tab.confirmacao()->isVisible());
            // QPointer is used because the box may be deleted once it is answered, and later reads
            // must not touch a freed object.
            QPointer<QMessageBox> q = tab.confirmacao();
            QSignalSpy clicado(q.data(), &QMessageBox::buttonClicked);
            // Keys go to the widget that has focus in the box. Checking that this widget is the
            // "Cancelar" button is what shows that Return and Enter land on the safe answer.
            QWidget *foco = q->focusWidget() ? q->focusWidget() : q.data();
            QCOMPARE(qobject_cast<QAbstractButton *>(foco)->text(), QStringLiteral("Cancelar"));
            QTest::keyClick(foco, tecla);
            // Exactly one buttonClicked, from "Cancelar", for each key: Escape as well as Return
            // and Enter.
            QTRY_COMPARE(clicado.count(), 1);
            QCOMPARE(clicado.at(0).at(0).value<QAbstractButton *>()->text(), QStringLiteral("Cancelar"));
            QTRY_VERIFY(!tab.acoes()->confirmandoApagar());
            // No request was started, so the project stays in projetos.json, as checked after the
            // loop.
            QVERIFY(!tab.acoes()->acaoEmAndamento());
        }
        QVERIFY(!s.itemDosDados("projetos.json", "proj-mare").isEmpty());

        clicar(tab, linhaDe(tab, "proj-mare"), SecaoProjetos::Controle::apagar);
        // The test requires a box other than caixa, so the click below goes to a new confirmation
        // and not to the one answered earlier.
        QTRY_VERIFY(tab.confirmacao() && tab.confirmacao() != caixa);
        for (QAbstractButton *b : tab.confirmacao()->buttons())
            if (b->text() == "Apagar")
                b->click();
        // The server must drop the item first. The row then disappears from the model once the
        // section reloads, and linhaDe returns -1.
        QTRY_VERIFY_WITH_TIMEOUT(s.itemDosDados("projetos.json", "proj-mare").isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(linhaDe(tab, "proj-mare"), -1, 10000);

        // A núcleo is deleted without a question. That is why confirmandoApagar is still false
        // right after the server removes it.
        clicar(tab, linhaDe(tab, "nuc-c27", ModeloProjetos::TipoLinha::nucleo), SecaoProjetos::Controle::apagar);
        QTRY_VERIFY_WITH_TIMEOUT(s.itemDosDados("nucleos.json", "nuc-c27").isEmpty(), 10000);
        QVERIFY(!tab.acoes()->confirmandoApagar());
        // A producer's switch in its section header.
        clicar(tab, linhaDe(tab, "prod-aurora", ModeloProjetos::TipoLinha::tituloGrupo),
               SecaoProjetos::Controle::ativo);
        // The restored data has prod-aurora active. A click on its header switch must write ativo
        // false to produtoras.json.
        QTRY_VERIFY_WITH_TIMEOUT(!s.itemDosDados("produtoras.json", "prod-aurora")["ativo"].toBool(), 10000);
    }

    // The "Tags" menu: one checkbox per producer and per núcleo, the
    // project's own ticked; ticking another moves the project.
    void menuDeTags()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        SecaoProjetos tab(e.get());
        // The menu is built without being shown, and the test deletes it itself when done.
        QMenu *menu = tab.menuDeTags(linhaDe(tab, "proj-mare"));
        QVERIFY(menu);
        const QList<QAction *> sub = menu->actions();
        QCOMPARE(sub.size(), 2);
        QCOMPARE(sub[0]->text(), QStringLiteral("Produtora"));
        QCOMPARE(sub[1]->text(), QString::fromUtf8("Núcleo"));
        QStringList produtoras;
        QAction *mangue = nullptr;
        for (QAction *a : sub[0]->menu()->actions()) {
            QVERIFY(a->isCheckable());
            produtoras << a->text() + (a->isChecked() ? "*" : "");
            if (a->text() == "Mangue Produções")
                mangue = a;
        }
        // A "*" marks a ticked entry. Only Aurora Filmes, the project's current producer, may be
        // ticked, and the three producers appear in this order.
        QCOMPARE(produtoras, (QStringList{"Aurora Filmes*", "Mangue Produções", "Serra Alta Conteúdo"}));
        QCOMPARE(sub[1]->menu()->actions().size(), 3);
        // Triggering another producer must rewrite produtoraId on the server, not just tick the
        // box.
        mangue->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(s.itemDosDados("projetos.json", "proj-mare")["produtoraId"].toString(),
                                  QStringLiteral("prod-mangue"), 10000);
        delete menu;
        // Unticking the project's núcleo leaves it without one.
        menu = tab.menuDeTags(linhaDe(tab, "proj-travessia"));
        // actions()[1] is the "Núcleo" submenu. Triggering its ticked entry unticks it, and the
        // test then expects the nucleoId key to be gone from the record, not just emptied.
        for (QAction *a : menu->actions()[1]->menu()->actions())
            if (a->isChecked())
                a->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!s.itemDosDados("projetos.json", "proj-travessia").contains("nucleoId"), 10000);
        delete menu;
    }

    // The keyboard reaches every row control: the arrows walk the rows and
    // Return opens the current row's controls as a menu.
    void tecladoAbreOsControlesDaLinha()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        SecaoProjetos tab(e.get());
        tab.resize(900, 800);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QListView *lista = tab.lista();
        // With TabFocus the list takes focus only through Tab, so focus is set here with
        // TabFocusReason.
        QCOMPARE(lista->focusPolicy(), Qt::TabFocus);
        lista->setFocus(Qt::TabFocusReason);
        // The current row starts one above proj-mare, so a single Down must land on it. This
        // relies on proj-mare not being the first row.
        lista->setCurrentIndex(lista->model()->index(linhaDe(tab, "proj-mare") - 1, 0));
        QTest::keyClick(lista, Qt::Key_Down);
        QCOMPARE(lista->currentIndex().row(), linhaDe(tab, "proj-mare"));
        QTest::keyClick(lista, Qt::Key_Return);
        QMenu *menu = nullptr;
        // The popup opened by Return is found through activePopupWidget. The assignment inside
        // QTRY_VERIFY keeps the menu once it appears.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QStringList textos;
        QAction *arquivar = nullptr;
        for (QAction *a : menu->actions()) {
            textos << a->text();
            if (a->text() == "Arquivar")
                arquivar = a;
        }
        // The row's controls appear in this exact order: the Tags submenu, Arquivar, and Apagar…
        // with an ellipsis because it asks first.
        QCOMPARE(textos, (QStringList{"Tags", "Arquivar", QString::fromUtf8("Apagar…")}));
        QCOMPARE(menu->actions().first()->menu()->actions().size(), 2); // Produtora, Núcleo
        // A programmatic trigger doesn't close the popup, so it is closed here by hand.
        arquivar->trigger();
        menu->close();
        QTRY_VERIFY_WITH_TIMEOUT(s.itemDosDados("projetos.json", "proj-mare")["arquivado"].toBool(), 10000);

        // A núcleo's menu switches it off; a title row opens none.
        const int nucleo = linhaDe(tab, "nuc-c27", ModeloProjetos::TipoLinha::nucleo);
        QTRY_VERIFY(tab.menuDaLinha(nucleo));
        QMenu *doNucleo = tab.menuDaLinha(nucleo);
        QCOMPARE(doNucleo->actions().size(), 2);
        // The first action of a núcleo's menu is its checked on/off switch. Triggering it must set
        // ativo false on the server.
        QVERIFY(doNucleo->actions().first()->isCheckable() && doNucleo->actions().first()->isChecked());
        doNucleo->actions().first()->trigger();
        delete doNucleo;
        QTRY_VERIFY_WITH_TIMEOUT(!s.itemDosDados("nucleos.json", "nuc-c27")["ativo"].toBool(), 10000);
        // Row 0 is the "Núcleos" title row, which gets no menu.
        QVERIFY(!tab.menuDaLinha(0)); // "Núcleos"
    }

    void criarNucleoEFalha()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        SecaoProjetos tab(e.get());
        auto *campo = tab.findChild<CampoDeTexto *>();
        BotaoOndrel *criar = nullptr;
        for (BotaoOndrel *b : tab.findChildren<BotaoOndrel *>())
            if (b->text() == QString::fromUtf8("Criar núcleo"))
                criar = b;
        QVERIFY(campo && criar);
        // "Criar núcleo" stays disabled while the field is empty or holds only spaces and a tab.
        QVERIFY(!criar->isEnabled());
        QTest::keyClicks(campo, "  \t ");
        QVERIFY(!criar->isEnabled());
        // The field now holds "  \t Sul ". The server must receive the trimmed name "Sul" as the
        // last entry of nucleos.json, and the field is cleared after success.
        QTest::keyClicks(campo, "Sul ");
        QVERIFY(criar->isEnabled());
        criar->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.lerDados("nucleos.json").last()["nome"].toString(), QStringLiteral("Sul"), 10000);
        QTRY_COMPARE(campo->text(), QString());

        // A refused action: orange text in the first row, lists unchanged.
        s.controle("responder",
                   {{"caminho", "/api/admin/arquivar-projeto"},
                    {"status", 403},
                    {"corpo", QJsonObject{{"erro", "fora do escopo deste token"}}}});
        // The row count is kept so the test can show that a refused action leaves the model
        // untouched.
        const int linhas = tab.acoes()->modelo()->rowCount();
        // acionar runs the row control directly, with no mouse involved.
        tab.acionar(linhaDe(tab, "proj-mare"), SecaoProjetos::Controle::arquivar);
        auto *erro = tab.findChild<Texto *>(QStringLiteral("erroLocal"));
        // The text joins the action's prefix to the server status and the body's "erro" field.
        QTRY_COMPARE_WITH_TIMEOUT(
            erro->texto(), QStringLiteral("Falha ao arquivar: Servidor respondeu 403: fora do escopo deste token"),
            10000);
        QVERIFY(erro->isVisibleTo(&tab));
        QCOMPARE(erro->corAtual(), TemaAtual::atual().laranja);
        QCOMPARE(tab.acoes()->modelo()->rowCount(), linhas);
        QCOMPARE(s.itemDosDados("projetos.json", "proj-mare")["arquivado"].toBool(), false);
    }

    // 2,000 projects with repeated ids and unknown producers still draw,
    // and "Ver por" switches the grouping.
    void escopoGrande()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        // The test builds 2,000 projects. Ids repeat every 1,990, so i and i+1990 share an id for
        // i below 10: i=1990 gives p0 again, under the name "Projeto 1990". Each i divisible by 7
        // is archived, which is 286 projects. Each i divisible by 5 has no producer. Each other
        // multiple of 11 points to the unknown "fantasma", for example i=11. Each i not divisible
        // by 3 gets nuc-c27.
        QJsonArray projetos;
        for (int i = 0; i < 2000; ++i) {
            QJsonObject p{{"id", QStringLiteral("p%1").arg(i % 1990)},
                          {"nome", QStringLiteral("Projeto %1").arg(i)},
                          {"arquivado", i % 7 == 0}};
            if (i % 5)
                p["produtoraId"] = i % 11 == 0 ? QStringLiteral("fantasma") : QStringLiteral("prod-aurora");
            if (i % 3)
                p["nucleoId"] = QStringLiteral("nuc-c27");
            projetos << p;
        }
        // The data file is overwritten on disk, and carregarEscopo(0) reloads it. Waiting for a
        // size of 2000 shows that the repeated ids are kept in the scope.
        QFile f(s.pasta() + "/data/projetos.json");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(projetos).toJson());
        f.close();
        e->carregarEscopo(0);
        QTRY_COMPARE_WITH_TIMEOUT(e->escopo()->projetos.size(), 2000, 10000);
        SecaoProjetos tab(e.get());
        tab.resize(900, 700);
        // The section is rendered without being shown. A null image would mean drawing failed.
        QVERIFY(!Galeria::renderizar(&tab).isNull());
        // Only a lower bound on the row count is checked; 1,714 of the generated projects are not
        // archived.
        QVERIFY(tab.acoes()->modelo()->rowCount() > 1700);
        // The click lands on the centre of the third segment of "Ver por", which must switch the
        // mode to projeto.
        QTest::mouseClick(tab.verPor(), Qt::LeftButton, {}, tab.verPor()->segmento(2).center().toPoint());
        QCOMPARE(tab.acoes()->modo(), ModoVisualizacao::projeto);
        QVERIFY(!Galeria::renderizar(&tab).isNull());
    }

    // Token view: "Emitir" enabled states, a click ticks a row, the result
    // is selectable; a refusal keeps it and shows orange.
    void emitirToken()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        SecaoPessoas tab(e.get());
        tab.resize(700, 700);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        // "Emitir" needs both a name and a ticked row. The name alone leaves it disabled.
        QVERIFY(!tab.botaoEmitir()->isEnabled());
        QTest::keyClicks(tab.campoNome(), "BpFulanoTeste");
        QVERIFY(!tab.botaoEmitir()->isEnabled());
        int linha = -1;
        // The row is found by its chave. If the key appears more than once, the last match wins.
        for (int i = 0; i < tab.modelo()->rowCount(); ++i)
            if (tab.modelo()->linhas()[i].chave == "projeto:proj-vento")
                linha = i;
        const QModelIndex i = tab.modelo()->index(linha, 0);
        tab.lista()->scrollTo(i);
        QTest::mouseClick(tab.lista()->viewport(), Qt::LeftButton, {}, tab.lista()->visualRect(i).center());
        QVERIFY(tab.emissao()->selecionado("projeto:proj-vento"));
        QVERIFY(tab.botaoEmitir()->isEnabled());
        tab.botaoEmitir()->click();
        // resultado is an optional that is filled when the server answers.
        QTRY_VERIFY_WITH_TIMEOUT(tab.emissao()->resultado().has_value(), 10000);
        const QString token = *tab.emissao()->resultado();
        // The label shows the token behind "Token: " and allows selecting it with the mouse, so it
        // can be copied.
        QCOMPARE(tab.resultado()->text(), QStringLiteral("Token: ") + token);
        QVERIFY(tab.resultado()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(tab.resultado()->isVisibleTo(&tab));

        // criar-token is forced to fail with 400. The error text is expected without the "Falha
        // ao" prefix used for archiving. The earlier token stays on screen.
        s.controle("responder",
                   {{"caminho", "/api/admin/criar-token"},
                    {"status", 400},
                    {"corpo", QJsonObject{{"erro", "nome do token longo demais"}}}});
        tab.botaoEmitir()->click();
        auto *erro = tab.findChild<Texto *>(QStringLiteral("erroLocal"));
        QTRY_COMPARE_WITH_TIMEOUT(erro->texto(), QStringLiteral("Servidor respondeu 400: nome do token longo demais"),
                                  10000);
        QCOMPARE(erro->corAtual(), TemaAtual::atual().laranja);
        QCOMPARE(tab.resultado()->text(), QStringLiteral("Token: ") + token);
    }

    // Network rows: labels, buttons only when the status allows choosing,
    // "Automático" on exactly the pinned row, the certificate link rule.
    void redeLinhas()
    {
        // certUrl paths are joined to this base. ilha's relative path becomes a full link, while
        // torto's certUrl must yield no link.
        qputenv("QUILVO_NUVEM_URL", "https://nuvem.exemplo.test");
        s.controle(
            "irmaos",
            {{"irmaos",
              QJsonArray{
                  QJsonObject{
                      {"nodeId", "ilha"}, {"rotulo", "ilha"}, {"temCertificado", true}, {"certUrl", "/certs/ilha.crt"}},
                  QJsonObject{
                      {"nodeId", "torto"}, {"rotulo", "torto"}, {"temCertificado", true}, {"certUrl", ":99999999/x"}},
                  QJsonObject{{"nodeId", "som"}, {"rotulo", "som"}, {"preferido", true}}}}});
        // euSou marks som as this computer. Its "preferido" flag must still not show "escolhido à
        // mão".
        s.controle("status", {{"euSou", "som"}});
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->atualizarStatus();
        // The test waits until the status lists four entries before building the section.
        QTRY_VERIFY_WITH_TIMEOUT(e->status() && e->status()->quilvos && e->status()->quilvos->size() == 4, 10000);
        SecaoRede tab(e.get(), 1.0);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(tab.linha("som"));
        const QStringList som = textosDe(tab.linha("som"));
        QVERIFY(som.contains("este computador") && som.contains("da equipe"));
        QVERIFY(!som.contains(QString::fromUtf8("escolhido à mão")));
        auto cert = [&](const QString &no) {
            auto *b = tab.linha(no)->findChild<QPushButton *>(QStringLiteral("certificado"));
            // The tooltip is escaped rich text: what it reads as.
            return b ? QTextDocumentFragment::fromHtml(b->toolTip()).toPlainText() : QString();
        };
        QCOMPARE(cert("ilha"), QStringLiteral("https://nuvem.exemplo.test/certs/ilha.crt"));
        QCOMPARE(cert("torto"), QString());
        QCOMPARE(cert("som"), QString());
        // Every row but none pinned: "Escolher" everywhere; pin one by its button.
        QCOMPARE(tab.findChildren<QPushButton *>(QStringLiteral("escolher")).size(), 4);
        tab.linha("ilha")->findChild<QPushButton *>(QStringLiteral("escolher"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            tab.linha("ilha") && tab.linha("ilha")->findChild<QPushButton *>(QStringLiteral("automatico")), 10000);
        QCOMPARE(tab.findChildren<QPushButton *>(QStringLiteral("automatico")).size(), 1);
        QCOMPARE(tab.findChildren<QPushButton *>(QStringLiteral("escolher")).size(), 3);
        QVERIFY(textosDe(tab.linha("ilha")).contains(QString::fromUtf8("escolhido à mão")));
        // The pin is checked on the server too. In its status response, entry 1 of quilvos must
        // now be fixado.
        QCOMPARE(
            s.requisitar("GET", "/api/admin/status?token=token-demo-gestao").json()["quilvos"][1]["fixado"].toBool(),
            true);

        // When choosing is not allowed, both kinds of button must disappear.
        s.controle("status", {{"podeEscolherQuilvo", false}});
        e->atualizarStatus();
        QTRY_COMPARE_WITH_TIMEOUT(tab.findChildren<QPushButton *>(QStringLiteral("automatico")).size()
                                      + tab.findChildren<QPushButton *>(QStringLiteral("escolher")).size(),
                                  0, 10000);
        // Every row measured; the measure button comes back.
        QTRY_VERIFY_WITH_TIMEOUT(!tab.medicao()->medindo(), 5000);
        // After measuring ends, the button comes back labelled "Medir de novo".
        QCOMPARE(tab.botaoMedir()->text(), QStringLiteral("Medir de novo"));
        // The variable is cleared so the base URL doesn't reach later tests, but this only happens
        // when every check above passed.
        qunsetenv("QUILVO_NUVEM_URL");
    }

    void redeVazia()
    {
        // The forced status lists no Quilvo. The placeholder must show before the status arrives
        // and stay after it does.
        s.controle("status", {{"quilvos", QJsonArray{}}});
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        SecaoRede tab(e.get());
        QVERIFY(textosDe(&tab).contains("Nenhum Quilvo anunciado agora."));
        e->atualizarStatus();
        QTRY_VERIFY_WITH_TIMEOUT(e->status().has_value(), 10000);
        QVERIFY(textosDe(&tab).contains("Nenhum Quilvo anunciado agora."));
    }
};

QV_TESTE_COM_GUI(TesteAdminVisual)
#include "tst_admin_visual.moc"
