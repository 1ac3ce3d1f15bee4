// The self-updater against the cloud stand-in with real archives made by
// scripts/publicar: the check's outcomes, the refusals, the staged build
// across restarts, the swap script end to end.
#include "core/supervisao/AjustesQuilvo.h"
#include "Ambiente.h"
#include "core/atualizacao/AssinaturaDoApp.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "Esperar.h"
#include "NuvemDeTeste.h"
#include "core/atualizacao/PastaDoApp.h"

#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Creates any missing parent folders, then writes the bytes, replacing earlier contents.
// Permissions are set only when modo is non-empty; otherwise the file keeps the defaults it was
// created with. A failed open is recorded by QVERIFY, which returns from this helper only, so the
// caller goes on with the file unwritten.
void gravar(const QString &caminho, const QByteArray &dados, QFile::Permissions modo = {})
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
    f.close();
    if (modo)
        f.setPermissions(modo);
}

// Yields an empty array when the file is missing or unreadable, so a check like
// ler(marcador).contains(" 6") is simply false until the file appears, rather than an error.
QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An app folder whose executable appends "<its folder> <its build>" to the
// file named by QV_MARCADOR when started (and its arguments to the file
// named by QV_ARGUMENTOS).
void criarApp(const QString &pasta, int versao)
{
    // Owner read/write/execute plus read/execute for group and others (0755), so the generated
    // script can be run directly.
    const QFile::Permissions exe = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The shell executable resolves its own folder, pulls the digits of the quoted "versao" out of
    // info.json with sed, and appends "<folder> <build>" to $QV_MARCADOR. Tests read the build
    // back as the last space-separated field. The arguments line is written only when
    // QV_ARGUMENTOS is set and non-empty.
    gravar(pasta + "/quilvo",
           "#!/bin/sh\nd=$(cd \"$(dirname \"$0\")\" && pwd)\n"
           "v=$(sed -n 's/.*\"versao\": *\"\\([0-9]*\\)\".*/\\1/p' \"$d/info.json\")\n"
           "echo \"$d $v\" >> \"$QV_MARCADOR\"\n"
           "[ -z \"$QV_ARGUMENTOS\" ] || echo \"$*\" >> \"$QV_ARGUMENTOS\"\n",
           exe);
    // Nested resource files give the app real subfolders. server.js is also deleted in reinicio to
    // make a staged copy incomplete.
    gravar(pasta + "/recursos/Fontes/Inter.txt", "fonte de mentira\n");
    gravar(pasta + "/recursos/servidor/server.js", "console.log('oi')\n");
    // A relative link inside the app. conferencia checks that it still is a link after the staged
    // build is unpacked.
    QFile::link("Fontes/Inter.txt", pasta + "/recursos/fonte-atual.txt");
    // versao is written as a string because the sed pattern in the script only matches quoted
    // digits. nome follows "2.N (N)", so build 6 is named "2.6 (6)", the text a pronta stage
    // carries.
    gravar(pasta + "/info.json",
           QJsonDocument(QJsonObject{{"versao", QString::number(versao)},
                                     {"nome", QString("2.%1 (%1)").arg(versao)},
                                     {"identificador", "app.quilvo.local"},
                                     {"executavel", "quilvo"}})
               .toJson());
}

} // namespace

// Holds one cloud server, one temporary root for every case folder, and a counter. Each test
// publishes to the served downloads folder and then drives an AtualizadorApp over a freshly made
// install.
class TesteAtualizadorApp : public QObject {
    Q_OBJECT

    NuvemDeTeste nuvem_;
    // Every case folder lives under this root, so everything a test writes is removed with it.
    QTemporaryDir tmp_;
    // downloads_ is the folder the server publishes into and serves. modelo_ is the app template
    // published when a body names no "app".
    QString downloads_, modelo_;
    // Shared by every data-driven test (c1, m2, a3...), so each row gets a folder of its own even
    // across tests.
    int n_ = 0;

    // Resolves a path relative to the temporary root.
    QString pasta(const QString &rel) const { return QDir(tmp_.path()).filePath(rel); }

    // A fresh installed app (build 5) and staging folder for one case.
    AtualizadorApp::Opcoes opcoes(const QString &nome)
    {
        // Install and staging folders are both derived from nome, so two calls with the same name
        // share them; reinicio depends on that.
        AtualizadorApp::Opcoes o;
        o.pastaDoApp = pasta(nome + "/instalado/Quilvo");
        o.espera = pasta(nome + "/dados/VarkeloLocal/atualizacao");
        o.nuvem = QUrl(nuvem_.url());
        // Both delays are an hour. Every check in these tests comes from an explicit verificar()
        // call.
        o.primeiraVerificacao = std::chrono::hours(1);
        o.intervalo = std::chrono::hours(1);
        // The app is created only when absent, so a repeated name reuses the installed build as it
        // was left.
        if (!QFileInfo::exists(o.pastaDoApp))
            criarApp(o.pastaDoApp, 5);
        return o;
    }

    // Publishes through the server's control channel. It succeeds only if the reply's "ok" is not
    // false (a missing "ok" counts as true) and the manifest file quilvo.json exists afterwards.
    bool publicar(QJsonObject corpo)
    {
        if (!corpo.contains("app"))
            corpo["app"] = modelo_;
        // Clears the announcement file so a body without "proxima" does not inherit one from an
        // earlier test.
        QFile::remove(downloads_ + "/proxima.json");
        // Download mode goes back to normal before publishing; a caller that wants another mode
        // sets it afterwards.
        nuvem_.controlar("downloads", {{"modo", "normal"}});
        return nuvem_.controlar("publicar", corpo).value("ok").toBool(true)
            && QFile::exists(downloads_ + "/quilvo.json");
    }
    // Counts requests for the build-6 archive. Tests compare it before and after a check to tell
    // whether a download happened.
    int baixados() { return nuvem_.contagem("/downloads/Quilvo-6-x86_64.tar.gz"); }

private slots:
    void initTestCase()
    {
        // Every path built by pasta() depends on this directory existing.
        QVERIFY(tmp_.isValid());
        downloads_ = pasta("downloads");
        modelo_ = pasta("modelo/Quilvo");
        // Built as 0, but its info.json is dropped right after, since publicar writes the real
        // one.
        criarApp(modelo_, 0);
        QFile::remove(modelo_ + "/info.json"); // publicar writes it
        // The server serves downloads_, the folder publicar writes into and tests read back.
        QVERIFY(nuvem_.iniciar({"--downloads", downloads_}));
        // Set in this process's environment, so processes started later inherit them, including
        // the executable run by the swap script through the updater.
        qputenv("QV_MARCADOR", pasta("marcador").toUtf8());
        qputenv("QV_ARGUMENTOS", pasta("argumentos").toUtf8());
    }

    // Columns: the body to publish (with test-only flags), the download mode, the expected Etapa
    // case as int, its expected text, and whether the downloaded archive must still be in staging
    // afterwards.
    void conferencia_data()
    {
        QTest::addColumn<QJsonObject>("publicacao");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("arquivoFica");
        using C = Etapa::Caso;
        // Base publication of build 6, one above the installed build 5.
        const QJsonObject v6{{"versao", 6}, {"nome", "2.6 (6)"}};
        // Copies v6 and sets one key. For example, com("adulterar", "byte") gives {versao: 6,
        // nome: "2.6 (6)", adulterar: "byte"}.
        auto com = [&](const char *k, QJsonValue v) {
            QJsonObject o = v6;
            o[k] = v;
            return o;
        };
        const QString digest = "o arquivo baixado não confere com o publicado — tento de novo mais tarde";
        const QString assinatura = "a assinatura do app novo não confere";
        // A valid newer build ends in pronta, named by the published nome, with the archive kept.
        QTest::newRow("nova") << v6 << "normal" << int(C::pronta) << "2.6 (6)" << true;
        // Same build as installed: nothing is downloaded and nothing is staged.
        QTest::newRow("igual") << QJsonObject{{"versao", 5}, {"nome", "2.5 (5)"}} << "normal" << int(C::emDia) << ""
                               << false;
        // A missing manifest and a manifest without an x86_64 variant are both reported as up to
        // date, not as failures.
        QTest::newRow("404") << v6 << "manifesto404" << int(C::emDia) << "" << false;
        QTest::newRow("sem x86_64") << v6 << "semX86_64" << int(C::emDia) << "" << false;
        // The sha256 is uppercased after publishing (see below), and the check still reaches
        // pronta.
        QTest::newRow("digest maiusculo")
            << com("digestMaiusculo", true) << "normal" << int(C::pronta) << "2.6 (6)" << true;
        // Failing the digest is the only failing row that also deletes the archive.
        QTest::newRow("arquivo corrompido") << v6 << "corrompido" << int(C::falhou) << digest << false;
        // The archive's app reports 7 while the manifest says 6. The archive stays in staging.
        QTest::newRow("versao diferente dentro") << com("versaoNoManifesto", 7) << "normal" << int(C::falhou)
                                                 << "o app dentro do instalador não é a versão anunciada" << true;
        // Tampering with one byte, adding a file, or changing a mode after signing all end with
        // the same signature message.
        QTest::newRow("um byte") << com("adulterar", "byte") << "normal" << int(C::falhou) << assinatura << true;
        QTest::newRow("arquivo a mais") << com("adulterar", "extra") << "normal" << int(C::falhou) << assinatura
                                        << true;
        QTest::newRow("outro modo") << com("adulterar", "modo") << "normal" << int(C::falhou) << assinatura << true;
        // Signing with a freshly generated key that the updater does not hold gives the same
        // signature message.
        QTest::newRow("outra chave") << com("chave", "OUTRA") << "normal" << int(C::falhou) << assinatura << true;
    }

    // Each row publishes, optionally edits the manifest, sets the download mode, runs one check on
    // a fresh install, and then compares the stage, the announcement, the staging contents and the
    // download count.
    void conferencia()
    {
        QFETCH(QJsonObject, publicacao);
        QFETCH(QString, modo);
        QFETCH(int, caso);
        QFETCH(QString, texto);
        QFETCH(bool, arquivoFica);

        // The second key pair is generated once and reused by later runs (-W: no password). Its
        // path replaces "OUTRA" in the body.
        if (publicacao.value("chave") == "OUTRA") {
            const QString chave = pasta("outra.key");
            if (!QFile::exists(chave)) {
                QProcess g;
                g.setStandardOutputFile(QProcess::nullDevice());
                g.start("minisign", {"-G", "-W", "-p", pasta("outra.pub"), "-s", chave});
                QVERIFY(g.waitForFinished(20000) && g.exitCode() == 0);
            }
            publicacao["chave"] = chave;
        }
        // take() removes the flag so it never reaches the server. It only decides the edit below.
        const bool maiusculo = publicacao.take("digestMaiusculo").toBool();
        // The build expected inside the archive: versaoNoManifesto when given, else versao.
        // "versao diferente dentro" gives 7, "nova" gives 6.
        const int versaoPublicada = publicacao.value("versaoNoManifesto").toInt(publicacao.value("versao").toInt());
        // Every row announces build 9, so the announcement check below always has a value to
        // compare.
        publicacao["proxima"] = QJsonObject{{"versao", 9}, {"nome", "2.9 (9)"}};
        QVERIFY(publicar(publicacao));
        // QJsonObject nests by value, so each level is copied out, changed and written back in
        // turn.
        if (maiusculo) {
            QJsonObject m = QJsonDocument::fromJson(ler(downloads_ + "/quilvo.json")).object();
            QJsonObject vs = m["variantes"].toObject(), v = vs["x86_64"].toObject();
            v["sha256"] = v["sha256"].toString().toUpper();
            vs["x86_64"] = v;
            m["variantes"] = vs;
            gravar(downloads_ + "/quilvo.json", QJsonDocument(m).toJson());
        }
        // Applied after publishing, because publicar resets the mode to normal.
        nuvem_.controlar("downloads", {{"modo", modo}});

        AtualizadorApp a(opcoes(QString("c%1").arg(++n_)));
        // Named by the row's version, so the "igual" row watches the build-5 path and expects no
        // request there.
        const QString arquivoBaixado =
            "/downloads/Quilvo-" + QString::number(publicacao.value("versao").toInt()) + "-x86_64.tar.gz";
        const int antes = nuvem_.contagem(arquivoBaixado);
        // The 60-second limit covers download, digest, unpacking and signature checks.
        esperar(a.verificar(), 60000);

        QCOMPARE(int(a.etapa().caso), caso);
        QCOMPARE(a.etapa().texto, texto);
        QVERIFY(a.ultimaVerificacao().has_value());
        // The announcement is refreshed on every answered manifest.
        if (modo != "manifesto404")
            QCOMPARE(a.porVir(), (std::optional<PorVir>{PorVir{"2.9 (9)", "rotina"}}));
        QCOMPARE(QFile::exists(a.arquivoEmEspera()), arquivoFica);
        // Every outcome other than emDia, failures included, must have fetched the archive exactly
        // once.
        const bool baixou = caso != int(Etapa::Caso::emDia);
        QCOMPARE(nuvem_.contagem(arquivoBaixado) - antes, baixou ? 1 : 0);
        // For a ready build: the package is the staged archive, the unpacked app has the expected
        // build and verifies, and its link and executable bit survived unpacking.
        if (caso == int(Etapa::Caso::pronta)) {
            QCOMPARE(a.pacoteBaixado(), a.arquivoEmEspera());
            QCOMPARE(AtualizadorApp::versaoDoApp(a.appEmEspera()), std::optional<qint64>(versaoPublicada));
            QVERIFY(AssinaturaDoApp::pastaConfere(a.appEmEspera()));
            QVERIFY(QFileInfo(a.appEmEspera() + "/recursos/fonte-atual.txt").isSymLink());
            QVERIFY(QFileInfo(a.appEmEspera() + "/quilvo").isExecutable());
            // The program lists a folder exactly as the publishing script does.
            QCOMPARE(AssinaturaDoApp::manifestoDe(a.appEmEspera()).value_or("?"), ler(a.appEmEspera() + "/MANIFESTO"));
        }
        // The running app is never touched by a check.
        QCOMPARE(AtualizadorApp::versaoDoApp(a.pastaDoApp()), std::optional<qint64>(5));
    }

    // Archives that would write outside the folder they are unpacked into
    // carry no signed manifest ahead: refused before their other members are
    // read. A signed build whose link leaves the app folder is refused once
    // unpacked. Nothing lands outside.
    void arquivoPerigoso_data()
    {
        // texto is the exact failure text expected for each way an archive can reach outside.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("membro ..") << "ponto-ponto" << "a assinatura do app novo não confere";
        QTest::newRow("membro absoluto") << "absoluto" << "a assinatura do app novo não confere";
        // This row is published by the normal script, so it is signed. The refusal comes later,
        // while the app is copied.
        QTest::newRow("link para fora") << "link"
                                        << "não consegui copiar o app novo do instalador";
    }
    // Hand-packed archives get a manifest written here with a matching digest, so the refusal must
    // come from the archive's contents.
    void arquivoPerigoso()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, texto);
        // Each type has its own base. fora.txt sits beside "dentro", the folder the archive is
        // packed from.
        const QString base = pasta("perigoso-" + tipo);
        criarApp(base + "/dentro/Quilvo", 6);
        gravar(base + "/fora.txt", "fora\n");
        // -P keeps leading "/" and "../" in member names. With -C pointing at dentro,
        // "../fora.txt" names base/fora.txt.
        QStringList args{"-czPf", downloads_ + "/Quilvo-6-x86_64.tar.gz", "-C", base + "/dentro", "Quilvo"};
        if (tipo == "ponto-ponto")
            args << "../fora.txt";
        else if (tipo == "absoluto")
            args << base + "/fora.txt";
        else
            QFile::link("../../../../../../../../etc/passwd", base + "/dentro/Quilvo/recursos/senhas");
        if (tipo == "link") {
            QFile::remove(base + "/dentro/Quilvo/info.json"); // publicar writes it
            QVERIFY(publicar({{"versao", 6}, {"nome", "2.6 (6)"}, {"app", base + "/dentro/Quilvo"}}));
        } else {
            QProcess tar;
            tar.start("tar", args);
            QVERIFY(tar.waitForFinished() && tar.exitCode() == 0);
        }
        // Removed after packing, so if it appears again later, the updater wrote it.
        QFile::remove(base + "/fora.txt");
        QProcess h;
        // sha256sum prints the 64 hex digits first, so left(64) is the digest alone.
        h.start("sha256sum", {downloads_ + "/Quilvo-6-x86_64.tar.gz"});
        QVERIFY(h.waitForFinished());
        const QByteArray resumo = h.readAllStandardOutput().left(64);
        const QJsonObject variante{
            {"caminho", "/downloads/Quilvo-6-x86_64.tar.gz"}, {"tamanho", 1}, {"sha256", QString(resumo)}};
        const QJsonObject manifesto{
            {"versao", 6}, {"nome", "2.6 (6)"}, {"variantes", QJsonObject{{"x86_64", variante}}}};
        // The link case keeps the manifest publicar wrote.
        if (tipo != "link")
            gravar(downloads_ + "/quilvo.json", QJsonDocument(manifesto).toJson());
        nuvem_.controlar("downloads", {{"modo", "normal"}});

        AtualizadorApp a(opcoes("perigoso-" + tipo));
        esperar(a.verificar(), 30000);
        QCOMPARE(a.etapa(), (Etapa{Etapa::Caso::falhou, texto}));
        // No unpacked build is left in staging, and neither the archive's target nor a temp-folder
        // copy of fora.txt exists.
        QVERIFY(!QFileInfo::exists(a.appEmEspera()));
        QVERIFY(!QFileInfo::exists(base + "/fora.txt"));
        QVERIFY(!QFileInfo::exists(QDir::temp().filePath("fora.txt")));
    }

    // The minisign signature itself: the pre-hashed signature over the
    // message and the global signature over the trusted comment.
    void assinatura_data()
    {
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<bool>("confere");
        QTest::newRow("intacta") << "" << true;
        QTest::newRow("mensagem") << "mensagem" << false;
        QTest::newRow("comentario confiavel") << "comentario" << false;
        QTest::newRow("assinatura") << "assinatura" << false;
        QTest::newRow("sem comentario") << "semComentario" << false;
    }
    void assinatura()
    {
        QFETCH(QString, mudanca);
        QFETCH(bool, confere);
        // A one-line message in the tab-separated form used for the app's file list. The
        // "mensagem" row edits its mode field.
        const QString m = pasta("assinado.txt");
        gravar(m, "f\t0644\tabc\tquilvo\n");
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        // Signs with the demo secret key and a trusted comment. "intacta" passes only while the
        // embedded public key pairs with this key.
        p.start(
            "minisign",
            {"-S", "-s", Ambiente::servicos("nuvem/chave-demo/quilvo-demo.key"), "-m", m, "-t", "Quilvo 6 2.6 (6)"});
        QVERIFY(p.waitForFinished(20000) && p.exitCode() == 0);
        // A .minisig holds four lines: untrusted comment, signature, trusted comment, global
        // signature.
        QByteArray mensagem = ler(m), sig = ler(m + ".minisig");
        QList<QByteArray> linhas = sig.split('\n');
        if (mudanca == "mensagem")
            mensagem.replace("0644", "0755");
        else if (mudanca == "comentario")
            linhas[2] = "trusted comment: Quilvo 9 2.9 (9)";
        else if (mudanca == "assinatura")
            linhas[1][20] = linhas[1][20] == 'A' ? 'B' : 'A';
        else if (mudanca == "semComentario")
            linhas.remove(2, 2);
        sig = linhas.join('\n');
        QCOMPARE(AssinaturaDoApp::assinaturaConfere(mensagem, sig, AssinaturaDoApp::chaveEmbutida()), confere);
        // The embedded key's id must equal this fixed value.
        QCOMPARE(AssinaturaDoApp::idDaChave(AssinaturaDoApp::chaveEmbutida()), QString("131FFC89BA37909B"));
    }

    void versaoDoApp_data()
    {
        // The build number is read from a JSON string: a leading + or - is accepted, and anything
        // else non-numeric is rejected.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<std::optional<qint64>>("esperado");
        QTest::newRow("simples") << "42" << std::optional<qint64>(42);
        QTest::newRow("mais") << "+7" << std::optional<qint64>(7);
        QTest::newRow("menos") << "-3" << std::optional<qint64>(-3);
        QTest::newRow("letra") << "7a" << std::optional<qint64>();
        QTest::newRow("espaco") << " 7" << std::optional<qint64>();
        QTest::newRow("vazio") << "" << std::optional<qint64>();
        QTest::newRow("so sinal") << "+" << std::optional<qint64>();
        // 2^63, one past the largest qint64, is rejected rather than wrapped. The next row shows
        // the maximum itself is accepted.
        QTest::newRow("transborda") << "9223372036854775808" << std::optional<qint64>();
        QTest::newRow("maior") << "9223372036854775807" << std::optional<qint64>(9223372036854775807LL);
    }
    void versaoDoApp()
    {
        QFETCH(QString, texto);
        QFETCH(std::optional<qint64>, esperado);
        const QString p = pasta("versao/Quilvo");
        // info.json here carries only versao, with no nome.
        gravar(p + "/info.json", QJsonDocument(QJsonObject{{"versao", texto}}).toJson());
        QCOMPARE(AtualizadorApp::versaoDoApp(p), esperado);
        // The running app counts a missing number as build 1, its name as "1.0".
        auto o = opcoes("versao-instalada");
        o.pastaDoApp = p;
        AtualizadorApp a(o);
        // A rejected value falls back to 1, so "7a" gives 1 while "-3" stays -3.
        QCOMPARE(a.versaoInstalada(), esperado.value_or(1));
        QCOMPARE(a.nomeInstalado(), QString("1.0"));
    }

    void manifestoRuim_data()
    {
        // comeco is a prefix; the test checks only the start of the failure text.
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("comeco");
        QTest::newRow("html") << QByteArray("<html>manutenção</html>") << "o manifesto publicado não é JSON válido";
        // Unlike info.json, the published manifest must give versao as a number; a string is
        // rejected.
        QTest::newRow("versao texto") << QByteArray(R"({"versao":"6","nome":"x","variantes":{}})")
                                      << "o manifesto publicado não tem";
        QTest::newRow("sem nome") << QByteArray(R"({"versao":6,"variantes":{}})") << "o manifesto publicado não tem";
        QTest::newRow("variante sem sha")
            << QByteArray(R"({"versao":6,"nome":"x","variantes":{"x86_64":{"caminho":"/a","tamanho":1}}})")
            << "o manifesto publicado tem uma variante";
    }
    void manifestoRuim()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, comeco);
        // Publishes a valid build first so a real archive exists, then replaces only the manifest.
        QVERIFY(publicar({{"versao", 6}, {"nome", "2.6 (6)"}}));
        gravar(downloads_ + "/quilvo.json", corpo);
        AtualizadorApp a(opcoes(QString("m%1").arg(++n_)));
        const int antes = baixados();
        esperar(a.verificar(), 30000);
        QCOMPARE(a.etapa().caso, Etapa::Caso::falhou);
        QVERIFY2(a.etapa().texto.startsWith(comeco), qPrintable(a.etapa().texto));
        // A rejected manifest never leads to a download or a staged file.
        QCOMPARE(baixados(), antes);
        QVERIFY(!QFile::exists(a.arquivoEmEspera()));
    }

    void anuncio_data()
    {
        QTest::addColumn<QJsonObject>("proxima");
        QTest::addColumn<std::optional<PorVir>>("esperado");
        // The announced stage is passed through; without one, it is "rotina".
        QTest::newRow("teste") << QJsonObject{{"versao", 9}, {"nome", "3.0"}, {"etapa", "teste"}}
                               << std::optional<PorVir>(PorVir{"3.0", "teste"});
        QTest::newRow("sem etapa") << QJsonObject{{"versao", 9}, {"nome", "3.0"}}
                                   << std::optional<PorVir>(PorVir{"3.0", "rotina"});
        // An announcement of a build no newer than the installed 5 is dropped.
        QTest::newRow("igual a publicada") << QJsonObject{{"versao", 5}, {"nome", "3.0"}} << std::optional<PorVir>();
        QTest::newRow("sem arquivo") << QJsonObject{{"versao", QJsonValue::Null}} << std::optional<PorVir>();
    }
    void anuncio()
    {
        QFETCH(QJsonObject, proxima);
        QFETCH(std::optional<PorVir>, esperado);
        // Publishing the installed build keeps the check at emDia, so only the announcement
        // changes.
        QVERIFY(publicar({{"versao", 5}, {"nome", "2.5 (5)"}}));
        // Sent after publicar, which has just removed any earlier announcement file.
        nuvem_.controlar("proxima", proxima);
        AtualizadorApp a(opcoes(QString("a%1").arg(++n_)));
        // Starting from a stale value shows that each answered check replaces or clears it.
        a.definirPorVir(PorVir{"velho", "rotina"});
        esperar(a.verificar(), 30000);
        QCOMPARE(a.etapa().caso, Etapa::Caso::emDia);
        QCOMPARE(a.porVir(), esperado);
    }

    // A staged, verified build survives a restart and is taken without a
    // download; an older staged build is thrown away at start.
    void reinicio()
    {
        QVERIFY(publicar({{"versao", 6}, {"nome", "2.6 (6)"}}));
        // Every updater below shares these options, and with them the install and staging folders.
        const auto o = opcoes("reinicio");
        {
            AtualizadorApp a(o);
            esperar(a.verificar(), 60000);
            QCOMPARE(a.etapa(), (Etapa{Etapa::Caso::pronta, "2.6 (6)"}));
        }
        const int antes = baixados();
        AtualizadorApp b(o);
        // iniciar inspects staging; the verified build survives it.
        b.iniciar();
        QVERIFY(QFileInfo::exists(b.appEmEspera()));
        esperar(b.verificar(), 30000);
        QCOMPARE(b.etapa(), (Etapa{Etapa::Caso::pronta, "2.6 (6)"}));
        // Taking the staged build needs no new request.
        QCOMPARE(baixados(), antes);
        QCOMPARE(b.pacoteBaixado(), b.arquivoEmEspera());

        // A partial copy of the same build is not taken as finished.
        QFile::remove(b.appEmEspera() + "/recursos/servidor/server.js");
        AtualizadorApp c(o);
        c.iniciar();
        QVERIFY(!QFileInfo::exists(c.espera()));

        // An older staged build goes away with the whole staging folder.
        criarApp(o.espera + "/Quilvo", 4);
        gravar(o.espera + "/Quilvo.tar.gz", "x");
        AtualizadorApp d(o);
        d.iniciar();
        QVERIFY(!QFileInfo::exists(d.espera()));
    }

    void semPermissaoEInstalarForaDePronta()
    {
        QVERIFY(publicar({{"versao", 6}, {"nome", "2.6 (6)"}}));
        // A package-managed place (and a folder that is not there) cannot be replaced.
        auto o = opcoes("sem");
        // A path under /usr/lib that does not exist: not writable, and counted as installed by the
        // system.
        o.pastaDoApp = "/usr/lib/qv-teste-que-nao-existe/Quilvo";
        AtualizadorApp a(o);
        QVERIFY(!a.podeEscreverNaPastaDoApp());
        QVERIFY(a.instaladoPeloSistema());
        const int antes = baixados();
        esperar(a.verificar(), 60000);
        // The newer build is reported by name, with nothing fetched and nothing staged.
        QCOMPARE(a.etapa(), (Etapa{Etapa::Caso::semPermissao, "2.6 (6)"}));
        // The system's packages bring the update: nothing is downloaded.
        QVERIFY(a.pacoteBaixado().isEmpty());
        QCOMPARE(baixados(), antes);
        QVERIFY(!QFileInfo::exists(a.arquivoEmEspera()));
        // instalar leaves the stage unchanged and writes no swap script.
        a.instalar();
        QCOMPARE(a.etapa().caso, Etapa::Caso::semPermissao);
        QVERIFY(!QFile::exists(a.scriptDeTroca()));

        // `instalar` outside `pronta` does nothing.
        AtualizadorApp b(opcoes("fora"));
        for (Etapa::Caso c : {Etapa::Caso::emDia, Etapa::Caso::falhou}) {
            b.instalar();
            QCOMPARE(b.etapa().caso, c);
            QVERIFY(!QFile::exists(b.scriptDeTroca()));
            // Sets the stage checked on the next pass.
            b.definirEtapa({Etapa::Caso::falhou, "x"});
        }
    }

    // An archive of zeros is refused before anything lands on disk: with no
    // signed manifest ahead of it, and with a signed one whose size it
    // exceeds. Nothing unpacked stays behind.
    void pacoteDeZeros_data()
    {
        QTest::addColumn<bool>("assinado");
        QTest::newRow("sem manifesto") << false;
        QTest::newRow("passa do tamanho assinado") << true;
    }
    void pacoteDeZeros()
    {
        QFETCH(bool, assinado);
        // Publishing first provides a manifest whose variant entry is then pointed at the
        // zero-filled archive.
        QVERIFY(publicar({{"versao", 6}, {"nome", "2.6 (6)"}}));
        const QString arquivo = downloads_ + "/Quilvo-6-x86_64.tar.gz";
        const QString zeros = pasta("zeros.tar.gz");
        QProcess py;
        // The generator reads the signed archive in the "assinado" row and "-" otherwise, and
        // writes the result to zeros.
        py.start("python3", {Ambiente::fonte("tests/fixtures/atualizacao/pacote-de-zeros.py"),
                             assinado ? arquivo : QStringLiteral("-"), zeros, QStringLiteral("1024")});
        QVERIFY(py.waitForFinished(120000) && py.exitCode() == 0);
        // The published archive is replaced in place, keeping its served name.
        QVERIFY(QFile::remove(arquivo) && QFile::rename(zeros, arquivo));
        QJsonObject m = QJsonDocument::fromJson(ler(downloads_ + "/quilvo.json")).object();
        QJsonObject variantes = m["variantes"].toObject();
        QJsonObject v = variantes["x86_64"].toObject();
        // Digest and size are updated to match the new file, so the refusal must come from the
        // signature step.
        v["sha256"] = *AssinaturaDoApp::sha256(arquivo);
        v["tamanho"] = QFileInfo(arquivo).size();
        variantes["x86_64"] = v;
        m["variantes"] = variantes;
        gravar(downloads_ + "/quilvo.json", QJsonDocument(m).toJson());

        auto o = opcoes(assinado ? "zeros-assinado" : "zeros");
        // Snapshot of quilvo-* entries in the system temp folder, compared afterwards to prove
        // nothing unpacked was left there.
        const QStringList tmpAntes = QDir::temp().entryList({"quilvo-*"}, QDir::AllEntries | QDir::Hidden);
        AtualizadorApp a(o);
        QElapsedTimer t;
        t.start();
        esperar(a.verificar(), 60000);
        // Logs how long the refusal took; nothing is asserted about the time.
        qInfo("pacote de 1 GiB de zeros recusado em %lld ms", qint64(t.elapsed()));
        QCOMPARE(a.etapa(), (Etapa{Etapa::Caso::falhou, "a assinatura do app novo não confere"}));
        // Only the downloaded archive is left in the staging folder; nothing unpacked anywhere.
        QCOMPARE(QDir(a.espera()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Quilvo.tar.gz"});
        QCOMPARE(QDir::temp().entryList({"quilvo-*"}, QDir::AllEntries | QDir::Hidden), tmpAntes);
    }

    // The swap with a kill after every line of the script, from the install
    // layouts it meets (a plain folder from an older install, the link that
    // scripts/instalar and earlier swaps leave): the install path always holds
    // a build (the old one before the link switch, the new one after), and
    // the launcher starts it. The complete run also asks the old process to
    // end and starts the new build with the options that reopen what was open.
    void trocaInterrompida_data()
    {
        QTest::addColumn<bool>("comLink");
        QTest::addColumn<int>("linhas");
        // Line count is newline count plus one. For a 20-line script, that means rows 3..20 for
        // each layout: 36 rows.
        const int total = int(AtualizadorApp::textoDoScript().count('\n')) + 1;
        for (bool comLink : {false, true})
            for (int n = 3; n <= total; ++n)
                QTest::addRow("%s, morta após a linha %d%s", comLink ? "link" : "pasta", n,
                              n == total ? " (completa)" : "")
                    << comLink << n;
    }
    void trocaInterrompida()
    {
        QFETCH(bool, comLink);
        QFETCH(int, linhas);
        // Each row has its own root, keyed by layout and by the number of lines run.
        const QString raiz = pasta(QStringLiteral("troca-%1-%2").arg(comLink).arg(linhas));
        const QString dest = raiz + "/opt/Quilvo";
        // Link layout: the build lives under .Quilvo-versoes and the install path is a link to it.
        // Otherwise the install path is a plain folder.
        if (comLink) {
            criarApp(raiz + "/opt/.Quilvo-versoes/instalado", 5);
            QVERIFY(QFile::link(raiz + "/opt/.Quilvo-versoes/instalado", dest));
        } else {
            criarApp(dest, 5);
        }
        const QString novo = raiz + "/espera/Quilvo";
        criarApp(novo, 6);
        const QString marcador = raiz + "/marcador";
        const QString lancador = Ambiente::fonte("scripts/lib/quilvo-lancador");
        const QStringList script = AtualizadorApp::textoDoScript().split('\n');
        const int total = int(script.size());
        // Only the first `linhas` lines are written, which reproduces a kill right after that
        // line.
        gravar(raiz + "/trocar.sh", script.mid(0, linhas).join('\n').toUtf8());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_MARCADOR", marcador);
        env.insert("QUILVO_APP", dest);
        env.insert("XDG_RUNTIME_DIR", raiz); // no other Quilvo open there
        // A sleeping process acts as the running app. Its pid is the script's first argument.
        QProcess velho;
        velho.start("sleep", {"60"});
        QVERIFY(velho.waitForStarted());
        QProcess troca;
        troca.setProcessEnvironment(env);
        // Arguments: old pid, install path, staged build, launcher, and the options to reopen
        // with.
        troca.start("/bin/bash", {raiz + "/trocar.sh", QString::number(velho.processId()), dest, novo, lancador,
                                  "--painel=rede"});
        // Waited in the event loop, so that the old process, once it ends,
        // is reaped and the script sees it gone.
        QTRY_VERIFY_WITH_TIMEOUT(troca.state() == QProcess::NotRunning, 30000);

        // Before the link switch (line 9) the old build is in place, after it the new one.
        const int switchLinha = int(script.indexOf(QRegularExpression("^ln -sfn \"\\$ALVO\".*"))) + 1;
        QVERIFY(switchLinha > 0);
        // From the switch line on, the install path must hold build 6, before it build 5.
        const qint64 esperado = linhas >= switchLinha ? 6 : 5;
        // The old process is asked to end only once the new build is in place.
        const bool pediuFim = linhas >= switchLinha + 2;
        // The old process must end only once the script has run at least two lines past the
        // switch. Before that, it must still be alive after 300 ms.
        if (pediuFim)
            QTRY_COMPARE_WITH_TIMEOUT(velho.state(), QProcess::NotRunning, 5000);
        else
            QVERIFY(!velho.waitForFinished(300));
        // Killed in every row so no sleep outlives the test.
        velho.kill();
        velho.waitForFinished();

        // The complete run started the new build through the launcher, with the options.
        if (linhas == total) {
            // After a full run, the launcher started build 6, the install path is a link, the old
            // build is kept beside it as ".anterior", and the staged folder is gone.
            QTRY_VERIFY_WITH_TIMEOUT(ler(marcador).contains(" 6"), 15000);
            QVERIFY(ler(marcador).trimmed().endsWith("6"));
            QVERIFY(QFileInfo(dest).isSymLink());
            QCOMPARE(AtualizadorApp::versaoDoApp(dest + ".anterior"), std::optional<qint64>(5));
            QVERIFY(!QFileInfo::exists(novo));
            // Cleared so the launcher run below writes the only line checked.
            QFile::remove(marcador);
        }
        // Whatever point it stopped at, the launcher starts a build from the install path.
        QProcess l;
        l.setProcessEnvironment(env);
        l.start("/bin/sh", {lancador});
        QVERIFY(l.waitForFinished(20000));
        QCOMPARE(l.exitCode(), 0);
        // The last field of the marker file is the build the launcher just started.
        QCOMPARE(QString::fromUtf8(ler(marcador)).trimmed().section(' ', -1), QString::number(esperado));
        QCOMPARE(AtualizadorApp::versaoDoApp(dest), std::optional<qint64>(esperado));
    }

    // The launcher recovers the previous build when the current one is
    // missing, ends with an error, or never opens its single-instance socket.
    void lancadorVoltaParaAAnterior_data()
    {
        QTest::addColumn<QString>("defeito");
        QTest::newRow("sumiu") << "sumiu";
        QTest::newRow("sai com erro") << "erro";
        QTest::newRow("nunca abre o soquete") << "mudo";
        QTest::newRow("link apagado entre as duas trocas") << "semLink";
        // Another Quilvo of this person is open: a failing hand-over is no
        // reason to go back.
        QTest::newRow("outra aberta, a nova sai com erro") << "outraAberta";
    }
    void lancadorVoltaParaAAnterior()
    {
        QFETCH(QString, defeito);
        const QString raiz = pasta("lancador-" + defeito);
        // Two builds sit side by side: the install path links to the new one and ".anterior" links
        // to the old one.
        const QString versoes = raiz + "/opt/.Quilvo-versoes";
        const QString dest = raiz + "/opt/Quilvo";
        criarApp(versoes + "/velha", 5);
        criarApp(versoes + "/nova", 6);
        QVERIFY(QFile::link(versoes + "/nova", dest));
        QVERIFY(QFile::link(versoes + "/velha", dest + ".anterior"));
        // Owner-only execute is enough for the launcher, which runs as the same user.
        const QFile::Permissions exe = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (defeito == "sumiu")
            QDir(versoes + "/nova").removeRecursively();
        else if (defeito == "erro")
            gravar(versoes + "/nova/quilvo", "#!/bin/sh\nexit 3\n", exe);
        else if (defeito == "mudo")
            gravar(versoes + "/nova/quilvo", "#!/bin/sh\nexec sleep 60\n", exe);
        else if (defeito == "semLink")
            QFile::remove(dest);
        else
            gravar(versoes + "/nova/quilvo", "#!/bin/sh\nexit 1\n", exe);

        // The other Quilvo: a socket listening where the single-instance one would.
        const QString execucao = raiz + "/execucao";
        // The folder name mirrors the one the launcher checks under XDG_RUNTIME_DIR. Only the
        // outraAberta row listens there.
        QDir().mkpath(execucao + "/Quilvo-abc123");
        QLocalServer outra;
        outra.setSocketOptions(QLocalServer::UserAccessOption); // as the app's own
        if (defeito == "outraAberta")
            QVERIFY(outra.listen(execucao + "/Quilvo-abc123/instancia.sock"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_MARCADOR", raiz + "/marcador");
        env.insert("QUILVO_APP", dest);
        env.insert("QUILVO_LANCADOR_ESPERA", "2");
        env.insert("XDG_RUNTIME_DIR", execucao);
        QProcess l;
        l.setProcessEnvironment(env);
        l.start("/bin/sh", {Ambiente::fonte("scripts/lib/quilvo-lancador")});
        QVERIFY(l.waitForFinished(30000));
        // With another copy open, the launcher passes on the new build's exit status 1 and leaves
        // the install path on build 6.
        if (defeito == "outraAberta") {
            QCOMPARE(l.exitCode(), 1);
            QCOMPARE(AtualizadorApp::versaoDoApp(dest), std::optional<qint64>(6));
            return;
        }
        // Every other defect ends with build 5 started, and the install path turned back into a
        // link to it. That includes the row whose link was deleted.
        QCOMPARE(l.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(ler(raiz + "/marcador")).trimmed().section(' ', -1), QString("5"));
        QCOMPARE(AtualizadorApp::versaoDoApp(dest), std::optional<qint64>(5));
        QVERIFY(QFileInfo(dest).isSymLink());
    }

    // Through the updater: the swap script is written and started; the old
    // process is asked to end; when the script cannot finish, this copy goes
    // on and says so.
    void instalarComecaATroca_data()
    {
        QTest::addColumn<bool>("falhar");
        QTest::newRow("troca") << false;
        QTest::newRow("pasta de versões impossível") << true;
    }
    void instalarComecaATroca()
    {
        QFETCH(bool, falhar);
        QVERIFY(publicar({{"versao", 6}, {"nome", "2.6 (6)"}}));
        QFile::remove(pasta("marcador"));
        QFile::remove(pasta("argumentos"));
        auto o = opcoes(falhar ? "troca-falha" : "troca");
        // A plain file where the versions folder would go, so the swap cannot create it.
        if (falhar)
            gravar(QFileInfo(o.pastaDoApp).absolutePath() + "/.Quilvo-versoes", "não é pasta");
        QProcess velho;
        velho.start("sleep", {"60"});
        QVERIFY(velho.waitForStarted());
        // The sleeping process's pid is the one the swap script is told to end.
        o.pid = velho.processId();
        // Removed first, so the value checked after instalar must have been written by it.
        AjustesQuilvo().remove("subirServidorAposAtualizar");

        AtualizadorApp a(o);
        esperar(a.verificar(), 60000);
        QCOMPARE(a.etapa().caso, Etapa::Caso::pronta);
        bool parou = false;
        a.definirArgumentosDaVolta([] { return QStringList{"--painel=rede"}; });
        // The second callback runs before instalar returns, which the check on parou right after
        // shows.
        a.instalar({[] { return false; }, [&] { parou = true; }});
        QCOMPARE(a.etapa().caso, Etapa::Caso::instalando);
        QVERIFY(parou);
        // The script on disk is byte-for-byte the text textoDoScript returns.
        QCOMPARE(QString::fromUtf8(ler(a.scriptDeTroca())), AtualizadorApp::textoDoScript());
        QCOMPARE(AjustesQuilvo().value("subirServidorAposAtualizar").toString(), QString("false"));
        // When the swap cannot start, the stage becomes falhou with the reason, the old process is
        // left running, and build 5 stays installed.
        if (falhar) {
            QTRY_COMPARE_WITH_TIMEOUT(a.etapa().caso, Etapa::Caso::falhou, 10000);
            QVERIFY(a.etapa().texto.startsWith("não consegui preparar a troca: "));
            QVERIFY(!velho.waitForFinished(300));
            QCOMPARE(AtualizadorApp::versaoDoApp(o.pastaDoApp), std::optional<qint64>(5));
            velho.kill();
            velho.waitForFinished();
            return;
        }
        // On success, the old process ends, the new build is started with the relaunch options
        // (written through QV_ARGUMENTOS), and its marker line shows build 6.
        QTRY_COMPARE_WITH_TIMEOUT(velho.state(), QProcess::NotRunning, 15000);
        // The new build comes back with what was open.
        QTRY_COMPARE_WITH_TIMEOUT(ler(pasta("argumentos")), QByteArray("--painel=rede\n"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(ler(pasta("marcador"))).trimmed().section(' ', -1),
                                  QString("6"), 15000);
        QCOMPARE(AtualizadorApp::versaoDoApp(o.pastaDoApp), std::optional<qint64>(6));
        QVERIFY(QFileInfo(o.pastaDoApp).isSymLink());
        QVERIFY(!QFileInfo::exists(a.appEmEspera()));
        // The running copy sees the link, not the versioned folder, as its install path.
        const QString real = QFileInfo(o.pastaDoApp).canonicalFilePath();
        QCOMPARE(PastaDoApp::caminhoDeInstalacao(real), o.pastaDoApp);
    }

    // "--version" names the trusted key, and warns when it is the demo key.
    void descricaoDaChave()
    {
        const auto demo = AssinaturaDoApp::chaveDemo();
        QVERIFY(AssinaturaDoApp::ehChaveDemo(demo));
        QVERIFY(AssinaturaDoApp::descricaoDaChave(demo).contains("chave de demonstração"));
        QProcess g;
        g.setStandardOutputFile(QProcess::nullDevice());
        // -f overwrites an earlier pair, so the test can run again in the same folder.
        g.start("minisign", {"-G", "-W", "-f", "-p", pasta("teste.pub"), "-s", pasta("teste.key")});
        QVERIFY(g.waitForFinished(20000) && g.exitCode() == 0);
        const auto teste = AssinaturaDoApp::lerChavePublica(ler(pasta("teste.pub")));
        QVERIFY(teste);
        QVERIFY(!AssinaturaDoApp::ehChaveDemo(*teste));
        // A key that is not the demo key is described by its id alone, with no warning.
        QCOMPARE(AssinaturaDoApp::descricaoDaChave(*teste), AssinaturaDoApp::idDaChave(*teste));
    }
};

QV_TESTE_SEM_GUI(TesteAtualizadorApp)
#include "tst_atualizador_app.moc"
