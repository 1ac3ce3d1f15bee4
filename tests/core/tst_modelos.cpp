/*
 * Qt tests for decoding server JSON bodies into response records, and for the identity, JSON
 * output, equality and hashing of a few value records. Most cases are data-driven: a `_data` slot
 * lists a body with the failure text it should produce, and the matching slot decodes it and
 * compares. The helper `falhaDe` reduces a decode to a single string: empty on success, otherwise
 * the failure description. That lets one expected-string column cover both outcomes.
 */
#include "Ambiente.h"
#include "core/rede/Modelos.h"

#include <QJsonArray>
#include <QSet>
#include <QVariant>

// Decodes `corpo` and returns the failure text, or an empty text on success.
template <class T>
QString falhaDe(const QByteArray &corpo)
{
    const Resultado<T> r = T::decodificar(corpo);
    if (r)
        return {};
    // `QVERIFY` returns from the enclosing function on failure, and that function must return
    // void. Wrapping it in a lambda records the failure without breaking the `QString` return, so
    // the description is still handed back to the caller.
    [&] { QVERIFY(r.falha().decodificacao()); }();
    return r.falha().descricao();
}

// Each private slot runs as one test. A slot named X_data supplies the rows that `QFETCH` reads in
// slot X, and the slot runs once per row.
class TesteModelos : public QObject {
    Q_OBJECT
private slots:
    void status_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("erro"); // empty: decodes; else how the failure starts

        // Every decode failure description starts with this prefix. Expected texts are built by
        // appending the specific reason.
        const QString p = QStringLiteral("Resposta inválida do servidor: ");
        QTest::newRow("mínimo") << QByteArray(R"({"build":"b1","conexoes":2})") << QString();
        QTest::newRow("sem conexoes") << QByteArray(R"({"build":"b1"})") << p + "falta o campo \"conexoes\"";
        QTest::newRow("sem build") << QByteArray(R"({"conexoes":2})") << p + "falta o campo \"build\"";
        QTest::newRow("build nulo") << QByteArray(R"({"build":null,"conexoes":2})")
                                    << p + "o campo \"build\" não é um texto";
        QTest::newRow("conexoes texto") << QByteArray(R"({"build":"b","conexoes":"2"})")
                                        << p + "o campo \"conexoes\" não é um número inteiro";
        QTest::newRow("conexoes fração") << QByteArray(R"({"build":"b","conexoes":2.5})")
                                         << p + "o campo \"conexoes\" não é um número inteiro";
        // A null optional field is accepted exactly like an absent one. By contrast, a null
        // required field such as "build" is a type failure.
        QTest::newRow("opcionais nulos") << QByteArray(
            R"({"build":"b","conexoes":0,"versao":null,"ocioso":null,"quilvos":null,"tema":null})")
                                         << QString();
        QTest::newRow("opcional de tipo errado") << QByteArray(R"({"build":"b","conexoes":0,"ocioso":"sim"})")
                                                 << p + "o campo \"ocioso\" não é verdadeiro ou falso";
        QTest::newRow("chaves desconhecidas")
            << QByteArray(R"({"build":"b","conexoes":0,"novo":{"x":[1]}})") << QString();
        // Failures inside a list name the element path, index and field, so the missing `certUrl`
        // of the first quilvo reads "quilvos[0].certUrl".
        QTest::newRow("quilvo incompleto") << QByteArray(
            R"({"build":"b","conexoes":0,"quilvos":[{"nodeId":"n","url":"u","rotulo":"r","preferido":true,"fixado":false,"temCertificado":false}]})")
                                           << p + "falta o campo \"quilvos[0].certUrl\"";
        QTest::newRow("quilvos não lista")
            << QByteArray(R"({"build":"b","conexoes":0,"quilvos":{}})") << p + "o campo \"quilvos\" não é uma lista";
        QTest::newRow("quilvo não objeto") << QByteArray(R"({"build":"b","conexoes":0,"quilvos":[3]})")
                                           << p + "o campo \"quilvos[0]\" não é um objeto";
        QTest::newRow("lista no topo") << QByteArray("[]") << p + "o corpo não é um objeto JSON";
        // The expected text ends in "(", so `status` checks only the prefix. The JSON parser's own
        // error words follow it and are not pinned.
        QTest::newRow("vazio") << QByteArray() << p + "o corpo não é JSON (";
        QTest::newRow("html") << QByteArray("<html>") << p + "o corpo não é JSON (";
    }
    void status()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, erro);
        // A body that decodes yields an empty `obtido`, which matches the rows whose expected text
        // is a null `QString`.
        const QString obtido = falhaDe<StatusResposta>(corpo);
        if (erro.endsWith(u'(')) // the parser's own words follow
            QVERIFY2(obtido.startsWith(erro), qPrintable(obtido));
        else
            QCOMPARE(obtido, erro);
    }

    void statusCompleto()
    {
        // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold exactly. Reading it
        // through a double would give 9007199254740992. The unknown "extra" key inside the quilvo
        // must be ignored.
        const QByteArray corpo = R"({"build":"2024.1","conexoes":9007199254740993,"versao":3.25,)"
                                 R"("buildReal":"r7","ocioso":true,"correndo":false,"tema":"noite","euSou":"n1",)"
                                 R"("podeEscolherQuilvo":true,"quilvos":[{"nodeId":"n1","url":"http://a:1440",)"
                                 R"("rotulo":"Sala","preferido":true,"fixado":false,"temCertificado":true,)"
                                 R"("certUrl":"/c.pem","extra":1}]})";
        const Resultado<StatusResposta> r = StatusResposta::decodificar(corpo);
        QVERIFY2(r, qPrintable(r ? QString() : r.falha().descricao()));
        QCOMPARE(r->conexoes, Q_INT64_C(9007199254740993)); // not squeezed through a double
        QCOMPARE(r->versao, std::optional<double>(3.25));
        QCOMPARE(r->buildReal, std::optional<QString>("r7"));
        QVERIFY(r->estaOcioso());
        QCOMPARE(r->correndo, std::optional<bool>(false));
        QCOMPARE(r->quilvos->size(), 1);
        const QuilvoInfo q = r->quilvos->first();
        // `id()` returns the "nodeId" value of the decoded object.
        QCOMPARE(q.id(), QStringLiteral("n1"));
        QVERIFY(q.preferido && !q.fixado && q.temCertificado);
        QCOMPARE(q.certUrl, QStringLiteral("/c.pem"));

        // Absent and null both leave the optionals empty; neither counts as idle.
        for (const QByteArray &b :
             {QByteArray(R"({"build":"b","conexoes":1})"), QByteArray(R"({"build":"b","conexoes":1,"ocioso":null})")}) {
            const auto m = StatusResposta::decodificar(b);
            QVERIFY(m);
            QVERIFY(!m->ocioso && !m->versao && !m->quilvos && !m->tema);
            QVERIFY(!m->estaOcioso());
        }
    }

    void escopo_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<bool>("administra");

        const QString p = QStringLiteral("Resposta inválida do servidor: ");
        // `base` omits "projetos" and "podeAdministrar", so each row appends what it tests. `"{" +
        // base` concatenates into a `QByteArray` body.
        const QByteArray base =
            R"("global":false,"raiz":true,"produtoras":[{"id":"p1","nome":"P","ativo":true}],"nucleos":[])";
        // An absent "podeAdministrar" makes `administra()` return true. Only an explicit false
        // turns it off.
        QTest::newRow("sem podeAdministrar") << "{" + base + R"(,"projetos":[]})" << QString() << true;
        QTest::newRow("podeAdministrar falso")
            << "{" + base + R"(,"projetos":[],"podeAdministrar":false})" << QString() << false;
        QTest::newRow("sem projetos") << "{" + base + "}" << p + "falta o campo \"projetos\"" << true;
        QTest::newRow("projeto sem arquivado") << "{" + base + R"(,"projetos":[{"id":"x","nome":"X"}]})"
                                               << p + "falta o campo \"projetos[0].arquivado\"" << true;
        // The first producer is complete, so the reported index 1 shows that every list element is
        // checked, not just the first.
        QTest::newRow("produtora sem ativo") << QByteArray(
            R"({"global":true,"raiz":false,"produtoras":[{"id":"a","nome":"A","ativo":true},{"id":"b","nome":"B"}],"nucleos":[],"projetos":[]})")
                                             << p + "falta o campo \"produtoras[1].ativo\"" << true;
        QTest::newRow("global ausente") << QByteArray(R"({"raiz":false,"produtoras":[],"nucleos":[],"projetos":[]})")
                                        << p + "falta o campo \"global\"" << true;
    }
    void escopo()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, erro);
        QFETCH(bool, administra);
        const Resultado<EscopoDisponivel> r = EscopoDisponivel::decodificar(corpo);
        // Here the whole description must match, not only a prefix.
        QCOMPARE(r ? QString() : r.falha().descricao(), erro);
        if (r)
            QCOMPARE(r->administra(), administra);
    }

    void projetoSemProdutora()
    {
        // "produtoraId": null and a missing "nucleoId" both must decode to empty optionals. The
        // second project carries both ids.
        const auto r = EscopoDisponivel::decodificar(
            R"({"global":false,"raiz":false,"produtoras":[],"nucleos":[],"projetos":[)"
            R"({"id":"a","nome":"A","produtoraId":null,"arquivado":false},)"
            R"({"id":"b","nome":"B","produtoraId":"p","nucleoId":"n","arquivado":true}]})");
        QVERIFY(r);
        QCOMPARE(r->projetos.size(), 2);
        QVERIFY(!r->projetos[0].produtoraId && !r->projetos[0].nucleoId);
        QCOMPARE(r->projetos[1].produtoraId, std::optional<QString>("p"));
        QCOMPARE(r->projetos[1].nucleoId, std::optional<QString>("n"));
        QVERIFY(r->projetos[1].arquivado);
    }

    void presencaECriarToken_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<bool>("presenca"); // which record to decode
        QTest::addColumn<QString>("erro");

        const QString p = QStringLiteral("Resposta inválida do servidor: ");
        QTest::newRow("presença vazia") << QByteArray(R"({"sessoes":[]})") << true << QString();
        QTest::newRow("presença sem sessoes") << QByteArray("{}") << true << p + "falta o campo \"sessoes\"";
        QTest::newRow("sessão sem iniciais")
            << QByteArray(R"({"sessoes":[{"elemento":"E"}]})") << true << p + "falta o campo \"sessoes[0].iniciais\"";
        QTest::newRow("token ok") << QByteArray(R"({"ok":true,"token":"t"})") << false << QString();
        // A refused token ("ok": false plus "erro") still decodes; only "ok" is required.
        QTest::newRow("token recusado") << QByteArray(R"({"ok":false,"erro":"não"})") << false << QString();
        QTest::newRow("token sem ok") << QByteArray(R"({"token":"t"})") << false << p + "falta o campo \"ok\"";
    }
    void presencaECriarToken()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(bool, presenca);
        QFETCH(QString, erro);
        // Both branches go through `falhaDe`, so one expected-text column serves both record
        // types.
        QCOMPARE(presenca ? falhaDe<PresencaResposta>(corpo) : falhaDe<CriarTokenResposta>(corpo), erro);
    }

    void identidadeDaSessao_data()
    {
        QTest::addColumn<QString>("iniciais");
        QTest::addColumn<QString>("elemento"); // null QString: none
        QTest::addColumn<QString>("projeto");
        QTest::addColumn<QString>("id");

        // Expected ids concatenate iniciais, elemento and projeto in that order, skipping absent
        // ones. "AB" with elemento "E1" gives "ABE1". Passing "E1" as projeto instead gives the
        // same "ABE1", so the id alone does not tell which field held it.
        QTest::newRow("só iniciais") << "AB" << QString() << QString() << "AB";
        QTest::newRow("elemento sem projeto") << "AB"
                                              << "E1" << QString() << "ABE1";
        QTest::newRow("projeto sem elemento") << "AB" << QString() << "E1"
                                              << "ABE1";
        QTest::newRow("os dois") << "AB"
                                 << "E1"
                                 << "P2"
                                 << "ABE1P2";
    }
    void identidadeDaSessao()
    {
        QFETCH(QString, iniciais);
        QFETCH(QString, elemento);
        QFETCH(QString, projeto);
        QFETCH(QString, id);
        // A null `QString` in the data column becomes `std::nullopt`, while an empty but non-null
        // string stays a present value.
        auto opc = [](const QString &s) { return s.isNull() ? std::nullopt : std::optional<QString>(s); };
        SessaoPresenca s{iniciais, opc(elemento), opc(projeto), QStringLiteral("wifi")};
        QCOMPARE(s.id(), id);
        SessaoPresenca outraRede = s;
        outraRede.rede = QStringLiteral("cabo");
        QCOMPARE(outraRede.id(), id); // rede is not part of the identity...
        QVERIFY(!(outraRede == s));   // ...but it is part of equality
    }

    void escopoItemParaJson_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("produtoraId");
        QTest::addColumn<QString>("nucleoId");
        QTest::addColumn<QString>("projetoId");
        QTest::addColumn<QStringList>("chaves");

        // `QJsonObject::keys()` comes back sorted, so each expected key list is alphabetical, e.g.
        // "projetoId" before "tipo".
        QTest::newRow("projeto") << "projeto" << QString() << QString() << "pj" << QStringList{"projetoId", "tipo"};
        QTest::newRow("produtora") << "produtora"
                                   << "pd" << QString() << QString() << QStringList{"produtoraId", "tipo"};
        QTest::newRow("nenhum id") << "nucleo" << QString() << QString() << QString() << QStringList{"tipo"};
        // "" is not a null `QString`, so `opc` keeps it. The key must then appear in the JSON even
        // though its value is empty.
        QTest::newRow("id vazio conta como definido")
            << "nucleo" << QString() << "" << QString() << QStringList{"nucleoId", "tipo"};
    }
    void escopoItemParaJson()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, produtoraId);
        QFETCH(QString, nucleoId);
        QFETCH(QString, projetoId);
        QFETCH(QStringList, chaves);
        auto opc = [](const QString &s) { return s.isNull() ? std::nullopt : std::optional<QString>(s); };
        const EscopoItem item{tipo, opc(produtoraId), opc(nucleoId), opc(projetoId)};
        const QJsonObject o = item.paraJson();
        QCOMPARE(o.keys(), chaves);
        QCOMPARE(o.value("tipo").toString(), tipo);
        for (const QString &k : o.keys())
            QVERIFY2(o.value(k).isString(), qPrintable(k)); // never null
    }

    void igualdadeEHash()
    {
        const EscopoItem a{"projeto", std::nullopt, std::nullopt, QStringLiteral("x")};
        const EscopoItem b{"projeto", QStringLiteral("x"), std::nullopt, std::nullopt};
        QVERIFY(!(a == b));
        // The set holds a twice plus a separately built item equal to a. The set must collapse all
        // three into one, leaving a and b: size 2. It also needs `qHash` for `EscopoItem`.
        QSet<EscopoItem> conjunto{a, a, b, EscopoItem{"projeto", std::nullopt, std::nullopt, QStringLiteral("x")}};
        QCOMPARE(conjunto.size(), 2);

        // A copy hashes the same as its source. Changing only `arquivado` afterwards must make the
        // two unequal.
        ProjetoResumo p{"id", "Nome", std::nullopt, std::nullopt, false};
        ProjetoResumo q = p;
        QCOMPARE(qHash(p), qHash(q));
        q.arquivado = true; // the field views change locally
        QVERIFY(!(p == q));

        // Records travel through QVariant (Qt properties) intact.
        const auto s = StatusResposta::decodificar(R"({"build":"b","conexoes":3,"quilvos":[]})");
        QVERIFY(s);
        // Round-tripping through `QVariant` requires `StatusResposta` to be usable as a metatype.
        // The check then relies on the record's `operator==`.
        const QVariant v = QVariant::fromValue(s.valor());
        QCOMPARE(v.value<StatusResposta>(), s.valor());
    }
};

// The moc file included after this line is required because `TesteModelos` declares `Q_OBJECT`
// inside this .cpp file.
QV_TESTE_SEM_GUI(TesteModelos)
#include "tst_modelos.moc"
