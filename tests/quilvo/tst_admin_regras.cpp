// The projects, token and network sections without widgets, against the
// stand-in server: every administrative action with its data file checked
// after it, failures, groupings and counts, token items, and latency
// measured per Quilvo with a silent one among them.
#include "core/admin/AcoesDosProjetos.h"
#include "Ambiente.h"
#include "core/supervisao/AppState.h"
#include "core/admin/AcoesDasPessoas.h"
#include "EstadoDeTeste.h"
#include "Esperar.h"
#include "core/admin/AcoesDaRede.h"
#include "core/admin/ModeloProjetos.h"
#include "core/admin/ModeloPessoas.h"
#include "ServidorLocal.h"

#include "core/supervisao/AjustesQuilvo.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

ProjetoResumo proj(QString id, std::optional<QString> p, std::optional<QString> n, bool arq = false)
{
    return {id, QStringLiteral("P ") + id, std::move(p), std::move(n), arq};
}

// The rows as short text: "#Núcleos", "n:Name:2 projetos", "=Title", "-name [P|N] a".
QStringList resumo(const QList<ModeloProjetos::Linha> &ls)
{
    QStringList r;
    for (const ModeloProjetos::Linha &l : ls) {
        switch (l.tipo) {
        case ModeloProjetos::TipoLinha::tituloNucleos: r << QStringLiteral("#") + l.texto; break;
        case ModeloProjetos::TipoLinha::nucleo:
            r << QStringLiteral("n:%1:%2").arg(l.texto, ModeloProjetos::textoContagem(l.contagem));
            break;
        case ModeloProjetos::TipoLinha::tituloGrupo: r << QStringLiteral("=") + l.texto; break;
        case ModeloProjetos::TipoLinha::projeto:
            r << QStringLiteral("-%1[%2|%3]%4")
                     .arg(l.id, l.tagProdutora, l.tagNucleo, l.projeto->arquivado ? QStringLiteral("a") : QString());
            break;
        }
    }
    return r;
}

} // namespace

class TesteAdminRegras : public QObject {
    Q_OBJECT

    ServidorLocal s;

    // Runs one action and waits for the reload it starts.
    void rodarERecarregar(AppState *e, QCoro::Task<> &&t)
    {
        QSignalSpy recarga(e, &AppState::escopoChanged);
        esperar(std::move(t));
        QTRY_VERIFY_WITH_TIMEOUT(recarga.count() >= 1, 10000);
    }

private slots:
    void initTestCase() { QVERIFY(s.iniciar()); }
    // Every test starts from the demo set's data and no steering.
    void init()
    {
        s.controle(QStringLiteral("restaurar"));
        QVERIFY(s.restaurarDados({"produtoras.json", "nucleos.json", "projetos.json", "tokens.json"}));
    }

    // Groupings per mode, with and without archived projects; counts.
    void agrupamentos_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("arquivados");
        QTest::addColumn<QStringList>("esperado");
        const QStringList nucleos{"#Núcleos", "n:N1:1 projeto", "n:N2:0 projetos", "n:N3:2 projetos"};
        // p2's producers are all archived: no section without archived projects.
        QTest::newRow("produtora") << int(ModoVisualizacao::produtora) << false
                                   << nucleos
                + QStringList{"=Pa", "-a[|N1]", "-c[|]", "=Sem produtora", "-e[|N3]", "-f[|]"};
        QTest::newRow("produtora com arquivados") << int(ModoVisualizacao::produtora) << true
                                                  << nucleos
                + QStringList{"=Pa", "-a[|N1]", "-c[|]", "=Pb", "-b[|N3]a", "=Sem produtora", "-e[|N3]", "-f[|]"};
        QTest::newRow("núcleo") << int(ModoVisualizacao::nucleo) << false
                                << nucleos
                + QStringList{"=N1", "-a[Pa|]", "=N3", "-e[|]", "=Sem núcleo", "-c[Pa|]", "-f[|]"};
        QTest::newRow("projeto") << int(ModoVisualizacao::projeto) << false
                                 << nucleos
                + QStringList{"=Todos os projetos", "-a[Pa|N1]", "-c[Pa|]", "-e[|N3]", "-f[|]"};
    }
    void agrupamentos()
    {
        QFETCH(int, modo);
        QFETCH(bool, arquivados);
        QFETCH(QStringList, esperado);
        EscopoDisponivel e;
        e.produtoras = {{"pa", "Pa", true}, {"pb", "Pb", false}, {"pa", "Repetida", true}};
        e.nucleos = {{"n1", "N1", true}, {"n2", "N2", true}, {"n3", "N3", false}};
        // f names a producer the scope does not hold: it goes with those without one.
        e.projetos = {proj("a", "pa", "n1"), proj("b", "pb", "n3", true), proj("c", "pa", {}), proj("e", {}, "n3"),
                      proj("f", "fantasma", {})};
        QCOMPARE(resumo(ModeloProjetos::montar(e, ModoVisualizacao(modo), arquivados)), esperado);
    }

    void modeloSobTester()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        AcoesDosProjetos a(e.get());
        QAbstractItemModelTester t(a.modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(a.modelo()->rowCount() > 5);
        a.setModo(ModoVisualizacao::nucleo);
        a.setMostrarArquivados(true);
        QVERIFY(!a.modelo()->linhas().isEmpty());
    }

    // Every action of the table reaches the server, which changes its
    // files, and the lists reload from it.
    void acoesMudamOsArquivos()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        AcoesDosProjetos a(e.get());
        const ProjetoResumo mare = e->escopo()->projetos.at(0);
        QCOMPARE(mare.id, QStringLiteral("proj-mare"));

        rodarERecarregar(e.get(), a.arquivar(mare));
        QCOMPARE(s.itemDosDados("projetos.json", "proj-mare")["arquivado"].toBool(), true);
        rodarERecarregar(e.get(), a.restaurar(mare));
        QCOMPARE(s.itemDosDados("projetos.json", "proj-mare")["arquivado"].toBool(), false);
        rodarERecarregar(e.get(), a.moverProdutora(mare, QStringLiteral("prod-mangue")));
        QCOMPARE(s.itemDosDados("projetos.json", "proj-mare")["produtoraId"].toString(), QStringLiteral("prod-mangue"));
        rodarERecarregar(e.get(), a.moverProdutora(mare, std::nullopt));
        QVERIFY(!s.itemDosDados("projetos.json", "proj-mare").contains("produtoraId"));
        // After the reload it sits under "Sem produtora".
        const QStringList linhas = resumo(a.modelo()->linhas());
        QVERIFY(linhas.indexOf("-proj-mare[|Núcleo Centro]") > linhas.indexOf("=Sem produtora"));
        rodarERecarregar(e.get(), a.moverNucleo(mare, QStringLiteral("nuc-c27")));
        QCOMPARE(s.itemDosDados("projetos.json", "proj-mare")["nucleoId"].toString(), QStringLiteral("nuc-c27"));
        rodarERecarregar(e.get(), a.definirNucleoAtivo(QStringLiteral("nuc-litoral"), true));
        QCOMPARE(s.itemDosDados("nucleos.json", "nuc-litoral")["ativo"].toBool(), true);
        rodarERecarregar(e.get(), a.definirProdutoraAtiva(QStringLiteral("prod-aurora"), false));
        QCOMPARE(s.itemDosDados("produtoras.json", "prod-aurora")["ativo"].toBool(), false);
        // Núcleos and producers go at once, no question asked.
        rodarERecarregar(e.get(), a.apagarNucleo(QStringLiteral("nuc-c27")));
        QVERIFY(s.itemDosDados("nucleos.json", "nuc-c27").isEmpty());
        rodarERecarregar(e.get(), a.apagarProdutora(QStringLiteral("prod-serra")));
        QVERIFY(s.itemDosDados("produtoras.json", "prod-serra").isEmpty());
        QVERIFY(!a.confirmandoApagar());

        // A project only after its confirmation.
        a.pedirApagar(mare);
        QCOMPARE(a.confirmandoApagar()->id, mare.id);
        QCOMPARE(AcoesDosProjetos::tituloApagar(mare), QStringLiteral("Apagar \"Maré Alta\" de vez?"));
        a.cancelarApagar();
        QVERIFY(!s.itemDosDados("projetos.json", "proj-mare").isEmpty());
        a.pedirApagar(mare);
        rodarERecarregar(e.get(), a.confirmarApagar());
        QVERIFY(!a.confirmandoApagar());
        QVERIFY(s.itemDosDados("projetos.json", "proj-mare").isEmpty());
        QVERIFY(!a.erroLocal());
        QVERIFY(!a.acaoEmAndamento());
    }

    // A refusal, garbage and silence: the text, and nothing changes.
    void falhas_data()
    {
        QTest::addColumn<QJsonObject>("resposta");
        QTest::addColumn<QString>("erro");
        QTest::newRow("recusa") << QJsonObject{{"status", 500}, {"corpo", QJsonObject{{"erro", "disco cheio"}}}}
                                << QStringLiteral("Falha ao arquivar: Servidor respondeu 500: disco cheio");
        QTest::newRow("lixo") << QJsonObject{{"status", 502}, {"corpo", "<html>gateway</html>"}}
                              << QStringLiteral("Falha ao arquivar: Servidor respondeu 502: erro 502");
    }
    void falhas()
    {
        QFETCH(QJsonObject, resposta);
        QFETCH(QString, erro);
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        AcoesDosProjetos a(e.get());
        const auto antes = s.lerDados("projetos.json");
        const auto escopoAntes = e->escopo();
        resposta["caminho"] = "/api/admin/arquivar-projeto";
        s.controle("responder", resposta);
        esperar(a.arquivar(e->escopo()->projetos.at(0)));
        QCOMPARE(a.erroLocal().value_or(QString()), erro);
        QCOMPARE(s.lerDados("projetos.json"), antes);
        QCOMPARE(e->escopo(), escopoAntes);
        QVERIFY(!a.acaoEmAndamento());
    }

    void servidorMudo()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        AcoesDosProjetos a(e.get());
        e->setBaseURLTexto(QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()));
        esperar(a.definirNucleoAtivo(QStringLiteral("nuc-c27"), false));
        QCOMPARE(a.erroLocal().value_or(QString()),
                 QString::fromUtf8("Falha ao ativar/desativar núcleo: Não consegui falar com o servidor local (conexão recusada)."));
    }

    // The row of the action in progress is disabled, the others are not;
    // a failure clears at the next action.
    void linhaEmAndamento()
    {
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        AcoesDosProjetos a(e.get());
        s.controle("atraso", {{"ms", 800}, {"caminho", "/api/admin/arquivar-projeto"}});
        const ProjetoResumo mare = e->escopo()->projetos.at(0);
        auto t = a.arquivar(mare);
        QCOMPARE(a.acaoEmAndamento().value_or(QString()), mare.id);
        bool alvoDesligado = false;
        int outrasLigadas = 0, outrasDesligadas = 0;
        for (int i = 0; i < a.modelo()->rowCount(); ++i) {
            const auto &l = a.modelo()->linha(i);
            if (l.tipo != ModeloProjetos::TipoLinha::projeto)
                continue;
            const bool ligada = a.modelo()->flags(a.modelo()->index(i)) & Qt::ItemIsEnabled;
            if (l.id == mare.id)
                alvoDesligado = !ligada;
            else
                ++(ligada ? outrasLigadas : outrasDesligadas);
        }
        QVERIFY(alvoDesligado);
        QCOMPARE(outrasDesligadas, 0);
        QVERIFY(outrasLigadas >= 2);
        esperar(std::move(t));
        QVERIFY(!a.acaoEmAndamento());
        // The row comes back only with the reloaded scope.
        QVERIFY(e->escopo()->projetos.at(0).arquivado);
        QVERIFY(a.modelo()->flags(a.modelo()->index(0)) & Qt::ItemIsEnabled);
    }

    void criarNucleo()
    {
        QCOMPARE(AcoesDosProjetos::aparar(QStringLiteral(" \t C28\t ")), QStringLiteral("C28"));
        QCOMPARE(AcoesDosProjetos::aparar(QStringLiteral("\nC28 ")), QStringLiteral("\nC28"));
        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        AcoesDosProjetos a(e.get());
        QVERIFY(!a.podeCriarNucleo());
        a.setNovoNucleo(QStringLiteral(" \t  "));
        QVERIFY(!a.podeCriarNucleo());
        esperar(a.criarNucleo()); // does nothing
        a.setNovoNucleo(QStringLiteral("  Oeste\t"));
        QVERIFY(a.podeCriarNucleo());
        s.controle("requisicoes/limpar");
        rodarERecarregar(e.get(), a.criarNucleo());
        QJsonArray criacoes;
        for (const QJsonValue &r : s.controleGet("requisicoes")["requisicoes"].toArray())
            if (r["caminho"].toString() == "/api/admin/criar-nucleo")
                criacoes << r;
        QCOMPARE(criacoes.size(), 1);
        QCOMPARE(criacoes[0].toObject()["corpo"].toObject()["nome"].toString(), QStringLiteral("Oeste"));
        QCOMPARE(a.novoNucleo(), QString());
        QCOMPARE(s.lerDados("nucleos.json").last()["nome"].toString(), QStringLiteral("Oeste"));
        // The same name again is refused by the server; the typed name stays.
        a.setNovoNucleo(QStringLiteral("Oeste"));
        esperar(a.criarNucleo());
        QVERIFY(a.erroLocal().value_or(QString()).startsWith(
            QString::fromUtf8("Falha ao criar núcleo: Servidor respondeu 409")));
        QCOMPARE(a.novoNucleo(), QStringLiteral("Oeste"));
    }

    // Token issuing: offered items, keys to items, enabled states, refusal.
    void emissaoDeToken()
    {
        EscopoDisponivel esc;
        esc.produtoras = {{"pa", "Pa", false}};
        esc.nucleos = {{"n1", "N1", false}};
        esc.projetos = {proj("a", {}, {}), proj("b", {}, {}, true)};
        QStringList chaves;
        for (const auto &l : ModeloPessoas::montar(esc))
            chaves << (l.titulo ? l.texto : l.chave);
        QCOMPARE(chaves, (QStringList{"Produtoras", "produtora:pa", "Núcleos", "nucleo:n1", "Projetos", "projeto:a"}));

        QSet<EscopoItem> itens(ModeloEscopoItens());
        QCOMPARE(itens,
                 (QSet<EscopoItem>{{"produtora", QStringLiteral("pa"), {}, {}},
                                   {"projeto", {}, {}, QStringLiteral("x:y")}}));

        auto e = estadoComEscopo(s.urlTexto(), ServidorLocal::tokenDemo());
        AcoesDasPessoas t(e.get());
        ModeloPessoas m(e.get(), &t);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        t.setNome(QStringLiteral("BpFulanoTeste"));
        QVERIFY(!t.podeEmitir());
        int linhaProjeto = -1, linhaProdutora = -1;
        for (int i = 0; i < m.rowCount(); ++i) {
            const QString k = m.linhas()[i].chave;
            if (k == "projeto:proj-mare")
                linhaProjeto = i;
            if (k == "produtora:prod-serra") // inactive, still offered
                linhaProdutora = i;
            QVERIFY(k != "projeto:proj-cidade"); // archived
        }
        QVERIFY(linhaProjeto > 0 && linhaProdutora > 0);
        QVERIFY(m.setData(m.index(linhaProjeto), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(t.podeEmitir());
        QCOMPARE(m.data(m.index(linhaProjeto), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        t.bindingPara("produtora:prod-serra").escrever(true);
        QVERIFY(t.bindingPara("produtora:prod-serra").ler());
        t.setNome(QString());
        QVERIFY(!t.podeEmitir());
        t.setNome(QStringLiteral("BpFulanoTeste"));

        s.controle("requisicoes/limpar");
        esperar(t.emitir());
        QVERIFY(!t.erroLocal());
        const QString token = t.resultado().value_or(QString());
        QVERIFY(token.startsWith("qv-"));
        QJsonObject corpo;
        for (const QJsonValue &r : s.controleGet("requisicoes")["requisicoes"].toArray())
            if (r["caminho"].toString() == "/api/admin/criar-token")
                corpo = r["corpo"].toObject();
        QCOMPARE(corpo["semValidade"], QJsonValue(false));
        QCOMPARE(corpo["nome"].toString(), QStringLiteral("BpFulanoTeste"));
        QSet<QString> enviados;
        for (const QJsonValue &v : corpo["escopo"].toArray())
            enviados << QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        QCOMPARE(enviados,
                 (QSet<QString>{R"({"projetoId":"proj-mare","tipo":"projeto"})",
                                R"({"produtoraId":"prod-serra","tipo":"produtora"})"}));
        QFile f(s.pasta() + "/data/tokens.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QJsonDocument::fromJson(f.readAll()).object()[token].toObject()["expiraEm"].isString());

        // Shown once, kept nowhere: not in the settings, the token file or
        // anything else under the isolated home.
        {
            AjustesQuilvo().sync();
            QDirIterator it(Ambiente::raiz(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile arquivo(it.next());
                QVERIFY(arquivo.open(QIODevice::ReadOnly));
                QVERIFY2(!arquivo.readAll().contains(token.toUtf8()), qPrintable(arquivo.fileName()));
            }
        }

        // Refused: the previous token stays, the reason shows.
        s.controle("responder",
                   {{"caminho", "/api/admin/criar-token"}, {"status", 200}, {"corpo", QJsonObject{{"ok", false}}}});
        esperar(t.emitir());
        QCOMPARE(t.resultado().value_or(QString()), token);
        QCOMPARE(t.erroLocal().value_or(QString()), QStringLiteral("Servidor respondeu 400: falha desconhecida"));
    }

    // Latency: rows fill in independently, a silent Quilvo costs its row
    // the deadline and nothing else; a list change measures again, but not
    // while a measurement runs.
    void medicao()
    {
        const QJsonObject r = s.controle(
            "irmaos",
            {{"irmaos",
              QJsonArray{QJsonObject{{"nodeId", "rapido"}}, QJsonObject{{"nodeId", "lento"}, {"atrasoMs", 600}},
                         QJsonObject{{"nodeId", "mudo"}, {"mudo", true}}}}});
        QCOMPARE(r["quilvos"].toArray().size(), 4);
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->atualizarStatus();
        QTRY_VERIFY_WITH_TIMEOUT(e->status() && e->status()->quilvos && e->status()->quilvos->size() == 4, 10000);
        AcoesDaRede m(e.get(), 1.5);
        const QList<QuilvoInfo> rede = m.rede();
        auto texto = [&](const QString &no) {
            for (const QuilvoInfo &q : rede)
                if (q.nodeId == no)
                    return m.textoPing(q);
            return QString();
        };
        QCOMPARE(texto("mudo"), QString::fromUtf8("medindo…"));
        QElapsedTimer relogio;
        relogio.start();
        m.acompanhar(true);
        QVERIFY(m.medindo());
        QTRY_VERIFY_WITH_TIMEOUT(texto("rapido").endsWith(" ms"), 5000);
        QCOMPARE(texto("mudo"), QString::fromUtf8("medindo…"));
        QTRY_VERIFY_WITH_TIMEOUT(texto("lento").endsWith(" ms"), 5000);
        QVERIFY(texto("lento").chopped(3).toInt() >= 550);
        QVERIFY(m.medindo());
        QTRY_COMPARE_WITH_TIMEOUT(texto("mudo"), QString::fromUtf8("não respondeu daqui"), 5000);
        QVERIFY(relogio.elapsed() >= 1400);
        QTRY_VERIFY(!m.medindo());

        // A list change while one runs starts nothing; once idle, the next
        // change measures again. A long deadline keeps this one running
        // while the new list comes in, however slow the machine.
        AcoesDaRede longa(e.get(), 6.0);
        QSignalSpy medindo(&longa, &AcoesDaRede::medindoChanged);
        longa.acompanhar(true); // "mudo" keeps it running for the deadline
        QVERIFY(longa.medindo());
        // (the siblings keep listening: only the announced list changes)
        auto lista = [&](const QString &no) {
            return QJsonObject{{"quilvos",
                                QJsonArray{QJsonObject{{"nodeId", no},
                                                       {"url", s.urlTexto()},
                                                       {"rotulo", no},
                                                       {"preferido", true},
                                                       {"fixado", false},
                                                       {"temCertificado", false},
                                                       {"certUrl", ""}}}}};
        };
        s.controle("status", lista("novo"));
        QTRY_VERIFY_WITH_TIMEOUT((e->atualizarStatus(), longa.rede().size() == 1), 10000);
        QVERIFY(longa.medindo());
        QTRY_VERIFY_WITH_TIMEOUT(!longa.medindo(), 10000);
        QCOMPARE(medindo.count(), 2); // started and ended, once
        QVERIFY(!longa.pings().contains("novo"));
        s.controle("status", lista("outro"));
        QTRY_VERIFY_WITH_TIMEOUT((e->atualizarStatus(), longa.rede().last().nodeId == "outro"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(longa.pings().contains("outro"), 8000);
        QVERIFY(medindo.count() >= 3);
        QVERIFY(longa.pings().contains("rapido")); // a Quilvo that left keeps its value
    }

    void escolha()
    {
        s.controle("irmaos", {{"irmaos", QJsonArray{QJsonObject{{"nodeId", "ilha"}}}}});
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->atualizarStatus();
        QTRY_VERIFY_WITH_TIMEOUT(e->status().has_value(), 10000);
        AcoesDaRede m(e.get());
        QVERIFY(m.podeEscolher());
        esperar(m.escolher(QStringLiteral("ilha")));
        QTRY_VERIFY_WITH_TIMEOUT(m.rede().size() == 2 && m.rede()[1].fixado, 10000);
        QVERIFY(m.rede()[1].preferido && !m.rede()[0].fixado);
        esperar(m.escolher(std::nullopt));
        QTRY_VERIFY_WITH_TIMEOUT(!m.rede()[1].fixado && m.rede()[0].preferido, 10000);
        s.controle("status", {{"podeEscolherQuilvo", false}});
        esperar(m.escolher(QStringLiteral("ilha")));
        QVERIFY(m.erro().value_or(QString()).startsWith("Servidor respondeu 403: "));
        e->atualizarStatus();
        QTRY_VERIFY_WITH_TIMEOUT(!m.podeEscolher(), 10000);
    }

    void linkDoCertificado_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("caminho") << "https://nuvem.varkelo.app"
                                 << "/certs/ilha.crt"
                                 << "https://nuvem.varkelo.app/certs/ilha.crt";
        QTest::newRow("vazio") << "https://nuvem.varkelo.app"
                               << ""
                               << "";
        QTest::newRow("espaços") << "https://nuvem.varkelo.app"
                                 << "/a b c"
                                 << "";
        QTest::newRow("porta inválida") << "https://nuvem.varkelo.app"
                                        << ":99999999/x"
                                        << "";
        // Text from other machines never takes the link to another server.
        const QString n = QStringLiteral("https://nuvem.varkelo.app");
        QTest::newRow("@ como usuário") << n << "@outro.example/x"
                                        << "https://nuvem.varkelo.app/@outro.example/x";
        QTest::newRow(". alongando o host") << n << ".outro.example/x"
                                            << "https://nuvem.varkelo.app/.outro.example/x";
        QTest::newRow("// como host") << n << "//outro.example/x"
                                      << "https://nuvem.varkelo.app/outro.example/x";
        QTest::newRow("barra invertida") << n << "/\\outro.example/x"
                                         << "";
        QTest::newRow("outro servidor") << n << "https://outro.example/x"
                                        << "";
        QTest::newRow("mesmo host em http") << n << "http://nuvem.varkelo.app/x"
                                            << "";
        QTest::newRow("outra porta") << n << "https://nuvem.varkelo.app:8443/x"
                                     << "";
        QTest::newRow("com usuário") << n << "https://eu@nuvem.varkelo.app/x"
                                     << "";
        QTest::newRow("subindo pastas") << n + "/app"
                                        << "/../../x"
                                        << "https://nuvem.varkelo.app/x";
        QTest::newRow("base com caminho") << n + "/app/"
                                          << "/certs/ilha.crt"
                                          << "https://nuvem.varkelo.app/app/certs/ilha.crt";
    }
    void linkDoCertificado()
    {
        QFETCH(QString, base);
        QFETCH(QString, cert);
        QFETCH(QString, esperado);
        const auto u = AcoesDaRede::linkDoCertificado(QUrl(base), cert);
        QCOMPARE(u ? u->toString(QUrl::FullyEncoded) : QString(), esperado);
    }

private:
    static QSet<EscopoItem> ModeloEscopoItens()
    {
        const QList<EscopoItem> l = AcoesDasPessoas::itensDe({"produtora:pa", "projeto:x:y", "pessoa:z", "semdois"});
        return QSet<EscopoItem>(l.begin(), l.end());
    }
};

QV_TESTE_SEM_GUI(TesteAdminRegras)
#include "tst_admin_regras.moc"
