// The sessions list model over AppState, checked by QAbstractItemModelTester
// while the stand-in server's presence list changes under it.
#include "Ambiente.h"
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "core/sessoes/ModeloSessoes.h"
#include "plataforma/Plataforma.h"
#include "ServidorLocal.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

namespace {

QJsonObject sessao(const QString &iniciais, const QString &rede, const QString &projeto = {})
{
    QJsonObject o{{"iniciais", iniciais}};
    if (!rede.isEmpty())
        o.insert("rede", rede);
    if (!projeto.isEmpty())
        o.insert("projeto", projeto);
    return o;
}

QStringList iniciais(const ModeloSessoes &m)
{
    QStringList r;
    for (int i = 0; i < m.rowCount(); ++i)
        r << m.data(m.index(i), ModeloSessoes::IniciaisRole).toString();
    return r;
}

} // namespace

class TesteModeloSessoes : public QObject {
    Q_OBJECT

    ServidorLocal s;
    std::unique_ptr<AppState> e;

    // Publishes `lista` on the stand-in and polls until AppState has it.
    void publicar(const QJsonArray &lista)
    {
        s.controle(QStringLiteral("presenca"), {{"sessoes", lista}});
        QSignalSpy polls(e.get(), &AppState::pollConcluido);
        e->atualizarStatus();
        QTRY_COMPARE(polls.size(), 1);
        QCOMPARE(e->sessoes().size(), lista.size());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(s.iniciar());
        AjustesQuilvo().clear();
        QFile::remove(Plataforma::arquivoToken());
        e = std::make_unique<AppState>();
        e->setBaseURLTexto(s.urlTexto());
        e->setIniciarServidorAutomaticamente(false);
        e->setToken(ServidorLocal::tokenDemo());
    }

    void acompanhaAPresenca()
    {
        publicar({});
        ModeloSessoes todas(e.get());
        ModeloSessoes locais(e.get(), QStringLiteral("lan-local"));
        ModeloSessoes primeiras(e.get(), std::nullopt, 3);
        QAbstractItemModelTester t1(&todas, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(&locais, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t3(&primeiras, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(todas.rowCount(), 0);

        publicar({sessao("AB", "lan-local", "Produção Final"), sessao("CD", "internet"), sessao("EF", "lan-local"),
                  sessao("GH", ""), sessao("IJ", "vpn")});
        QCOMPARE(iniciais(todas), (QStringList{"AB", "CD", "EF", "GH", "IJ"}));
        QCOMPARE(iniciais(locais), (QStringList{"AB", "EF"}));
        QCOMPARE(iniciais(primeiras), (QStringList{"AB", "CD", "EF"}));
        QCOMPARE(locais.data(locais.index(0), ModeloSessoes::AbreviadoRole).toString(), QStringLiteral("PRODUCAO"));
        QCOMPARE(locais.data(locais.index(0), ModeloSessoes::CorDaRedeRole).toString(), QStringLiteral("verde"));
        QCOMPARE(todas.data(todas.index(3), ModeloSessoes::CorDaRedeRole).toString(), QStringLiteral("textoSec"));
        QVERIFY(!todas.data(todas.index(3), ModeloSessoes::RedeRole).isValid());

        // One person arrives in the middle, one leaves, one changes project.
        QSignalSpy inseridas(&todas, &QAbstractItemModel::rowsInserted);
        QSignalSpy removidas(&todas, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&todas, &QAbstractItemModel::modelReset);
        publicar({sessao("AB", "lan-local", "Produção Final"), sessao("XY", "lan-remota"), sessao("CD", "internet"),
                  sessao("EF", "lan-local"), sessao("GH", ""), sessao("IJ", "vpn")});
        QCOMPARE(iniciais(todas), (QStringList{"AB", "XY", "CD", "EF", "GH", "IJ"}));
        QCOMPARE(inseridas.size(), 1);
        QCOMPARE(removidas.size(), 0);
        QCOMPARE(iniciais(primeiras), (QStringList{"AB", "XY", "CD"}));

        publicar({sessao("AB", "lan-local", "Outro"), sessao("XY", "lan-remota"), sessao("EF", "lan-local"),
                  sessao("GH", ""), sessao("IJ", "vpn")});
        QCOMPARE(iniciais(todas), (QStringList{"AB", "XY", "EF", "GH", "IJ"}));
        QCOMPARE(todas.data(todas.index(0), ModeloSessoes::ProjetoRole).toString(), QStringLiteral("Outro"));
        QCOMPARE(iniciais(locais), (QStringList{"AB", "EF"}));

        // Reordered and replaced wholesale, then emptied.
        publicar({sessao("IJ", "lan-local"), sessao("EF", "lan-local"), sessao("ZZ", "lan-local"),
                  sessao("AB", "lan-local")});
        QCOMPARE(iniciais(todas), (QStringList{"IJ", "EF", "ZZ", "AB"}));
        QCOMPARE(iniciais(locais), (QStringList{"IJ", "EF", "ZZ", "AB"}));
        QCOMPARE(iniciais(primeiras), (QStringList{"IJ", "EF", "ZZ"}));
        publicar({});
        QCOMPARE(todas.rowCount(), 0);
        QCOMPARE(locais.rowCount(), 0);
        QCOMPARE(resets.size(), 0);
    }

    void milSessoesNumaMudancaSoAlteramUmaLinha()
    {
        QJsonArray lista;
        for (int i = 0; i < 1000; ++i)
            lista.append(sessao(QStringLiteral("P%1").arg(i), i % 3 ? "lan-local" : "internet"));
        publicar(lista);
        ModeloSessoes todas(e.get());
        QAbstractItemModelTester t(&todas, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(todas.rowCount(), 1000);
        QSignalSpy mudadas(&todas, &QAbstractItemModel::dataChanged);
        QSignalSpy removidas(&todas, &QAbstractItemModel::rowsRemoved);
        lista.removeAt(500);
        publicar(lista);
        QCOMPARE(todas.rowCount(), 999);
        QCOMPARE(removidas.size(), 1);
        QCOMPARE(mudadas.size(), 0);
        QCOMPARE(todas.sessoes(), e->sessoes());
    }
};

QV_TESTE_SEM_GUI(TesteModeloSessoes)
#include "tst_modelo_sessoes.moc"
