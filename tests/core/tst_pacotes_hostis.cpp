// Broken and hostile server packages against a working installation: each one
// is served over loopback, applied with the real tar, and must leave the
// installation byte for byte as it was, write nothing outside it and leave
// nothing behind, with the reason it was refused. Good packages still go in,
// whichever program made them (GNU tar, Python, bsdtar, busybox; with or
// without entries for their folders), the program replaced and the data kept;
// a swap cut short is undone at the next start, and a Quilvo killed during
// the extraction takes its tar with it.
#include "Ambiente.h"
#include "core/atualizacao/AtualizadorServidor.h"
#include "Esperar.h"
#include "PastaGerenciada.h"
#include "plataforma/Plataforma.h"
#include "ServidorHttpDeTeste.h"
#include "plataforma/SinaisDeSaida.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString pai() { return QFileInfo(gerenciada()).absolutePath(); }

// Every entry of a tree, links not followed: path, kind, mode, size, content
// hash or link target as written. Two equal texts mean two byte-identical
// trees. With `so`, only the entries under those top names.
QString retrato(const QString &raiz, const QStringList &so = {})
{
    QStringList linhas;
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString c = it.next();
        const QFileInfo fi = it.fileInfo();
        if (!so.isEmpty() && !so.contains(QDir(raiz).relativeFilePath(c).section(QLatin1Char('/'), 0, 0)))
            continue;
        struct stat st {};
        ::lstat(QFile::encodeName(c).constData(), &st);
        QString linha = QDir(raiz).relativeFilePath(c) + QStringLiteral(" %1").arg(st.st_mode, 0, 8);
        if (fi.isSymLink()) {
            char alvo[4096];
            const ssize_t n = ::readlink(QFile::encodeName(c).constData(), alvo, sizeof alvo);
            linha += " -> " + QFile::decodeName(QByteArray(alvo, qMax<ssize_t>(n, 0)));
        } else if (fi.isFile()) {
            linha += QStringLiteral(" %1 ").arg(fi.size())
                + QCryptographicHash::hash(ler(c), QCryptographicHash::Sha256).toHex();
        }
        linhas << linha;
    }
    linhas.sort();
    return linhas.join('\n');
}

QStringList entradasDoPai()
{
    QStringList l = QDir(pai()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    l.sort();
    return l;
}

// A package built by a shell script in a fresh folder: the script leaves
// p.tar.gz there. FORA names the folder outside the installation, FONTE a
// package's folder made by the test.
QByteArray pacote(const QString &script, const QString &fora, const QString &fonte = {})
{
    QTemporaryDir d;
    QProcess sh;
    sh.setWorkingDirectory(d.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FORA", fora);
    env.insert("FONTE", fonte);
    sh.setProcessEnvironment(env);
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start("bash", {"-euo", "pipefail", "-c", script});
    if (!sh.waitForFinished(60000) || sh.exitCode() != 0)
        qWarning("script do pacote falhou: %s", sh.readAll().constData());
    return ler(d.filePath("p.tar.gz"));
}

// 5 GiB of zeros in about 5 MB: a tar header for a 5 GiB file, then 80 gzip
// members of 64 MiB of zeros each (gzip reads one member after the other).
const char *const kBomba = R"(truncate -s 5G grande; (tar -cf - grande || true) | head -c 512 | gzip -1 > p.tar.gz
    head -c 64M /dev/zero | gzip -1 > z.gz; for i in $(seq 80); do cat z.gz; done >> p.tar.gz
    head -c 1024 /dev/zero | gzip -1 >> p.tar.gz; rm grande)";

const QString kTarFalhou = QStringLiteral("tar falhou ao extrair o pacote \\(código 2\\)");
const QString kLinkParaFora = QStringLiteral("traz um link que aponta para fora dele");

// Every part of a path a program may write names with: spaces and accents,
// a name past the 100 bytes of the old tar header, a folder holding only
// folders, a link and a hard link inside, an executable.
void montarPacoteBom(const QString &raiz)
{
    const QString longo = QString(QStringLiteral("pasta-de-nome-comprido-")).repeated(4);
    escrever(raiz + "/server.js", "console.log('novo')\n");
    escrever(raiz + "/index.html", "<!doctype html><p>editor novo</p>\n");
    escrever(raiz + "/BUILD", "41\n");
    escrever(raiz + "/js/sub/ação e espaço.js", "// novo\n");
    escrever(raiz + "/css/app.css", "/* novo */\n");
    escrever(raiz + "/lib/" + longo + "/" + longo + ".js", "longo\n");
    escrever(raiz + "/node_modules/x/bin.js", "bin\n");
    QDir().mkpath(raiz + "/node_modules/.bin");
    ::symlink("../x/bin.js", QFile::encodeName(raiz + "/node_modules/.bin/x").constData());
    QFile(raiz + "/node_modules/x/bin.js")
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                        | QFile::ReadOther | QFile::ExeOther);
    ::link(QFile::encodeName(raiz + "/server.js").constData(), QFile::encodeName(raiz + "/principal.js").constData());
}

// The installation that every bad package must leave alone.
void instalar()
{
    QDir(gerenciada()).removeRecursively();
    escrever(gerenciada("server.js"), "console.log('velho')\n");
    escrever(gerenciada("BUILD"), "40\n");
    escrever(gerenciada("js/app.js"), "// velho\n");
    escrever(gerenciada("css/app.css"), "/* velho */\n");
    escrever(gerenciada("node_modules/dep/index.js"), "dep\n");
    escrever(gerenciada("data/pessoas.json"), "{\"ana\":{\"nome\":\"Ana\"}}");
    escrever(gerenciada("data/tokens.json"), "{\"t\":{\"pessoa\":\"ana\"}}");
    escrever(gerenciada("mirelune/index.html"), "editor\n");
    escrever(gerenciada("mirelune/.versao"), "6\n");
}

// tar processes whose parent is `pai`.
QList<qint64> filhosTar(qint64 paiPid)
{
    QList<qint64> r;
    const auto pids = QDir("/proc").entryList(QDir::Dirs);
    for (const QString &p : pids) {
        bool ok = false;
        const qint64 pid = p.toLongLong(&ok);
        if (!ok)
            continue;
        const QByteArray st = ler("/proc/" + p + "/stat");
        const int fim = st.lastIndexOf(')');
        if (fim < 0 || !st.mid(st.indexOf('(') + 1, fim - st.indexOf('(') - 1).startsWith("tar"))
            continue;
        const QList<QByteArray> campos = st.mid(fim + 2).split(' ');
        if (campos.size() > 1 && campos[1].toLongLong() == paiPid)
            r << pid;
    }
    return r;
}

bool vivo(qint64 pid)
{
    const QByteArray st = ler(QStringLiteral("/proc/%1/stat").arg(pid));
    const int fim = st.lastIndexOf(')');
    return fim >= 0 && st.size() > fim + 2 && st[fim + 2] != 'Z';
}

} // namespace

class TestePacotesHostis : public QObject {
    Q_OBJECT

    ServidorHttpDeTeste nuvem_;
    QTemporaryDir fora_; // a folder outside the installation that nothing may touch
    QByteArray corpo_;
    std::unique_ptr<AtualizadorServidor> atualizador_; // a fresh one per case, as at launch

private slots:
    void initTestCase()
    {
        QVERIFY(fora_.isValid());
        escrever(fora_.filePath("segredo.txt"), "não mexa\n");
        nuvem_.aoReceber([this](const ServidorHttpDeTeste::Pedido &p) {
            if (p.caminho() == "/pacote-servidor-local.tar.gz" || p.caminho() == "/pacote-editor.tar.gz")
                return ServidorHttpDeTeste::Resposta{200, corpo_, "application/gzip"};
            if (p.caminho() == "/netinfo")
                return ServidorHttpDeTeste::Resposta{200, R"({"build":"41","editor":"7"})"};
            return ServidorHttpDeTeste::Resposta{404, "{}"};
        });
        qputenv("QUILVO_NUVEM_URL", nuvem_.base().toString().toUtf8());
    }

    void init()
    {
        atualizador_ = std::make_unique<AtualizadorServidor>();
        QDir(pai()).removeRecursively();
        instalar();
    }

    void pacoteRuimNaoMexe_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("motivo"); // a pattern for the whole reason
        QTest::newRow("página HTML") << R"(printf '<!doctype html><h1>Manutenção</h1>' > p.tar.gz)" << kTarFalhou;
        QTest::newRow("truncado") << R"(mkdir s; echo novo > s/server.js; head -c 300000 /dev/urandom > s/lastro
            tar -czf c.tgz -C s .; head -c $(( $(stat -c%s c.tgz) / 2 )) c.tgz > p.tar.gz)"
                                  << kTarFalhou;
        QTest::newRow("sem server.js") << R"(mkdir -p s/js; echo novo > s/js/app.js; tar -czf p.tar.gz -C s .)"
                                       << "não traz server\\.js";
        QTest::newRow("tudo dentro de package/ (npm)")
            << R"(mkdir -p s/package/js; echo novo > s/package/server.js; echo x > s/package/js/app.js
            tar -czf p.tar.gz -C s package)"
            << "traz server\\.js dentro da pasta \"package\", não no topo do pacote";
        QTest::newRow("link absoluto para fora") << R"(mkdir s; echo novo > s/server.js; ln -s "$FORA" s/js
            tar -czf p.tar.gz -C s .)" << kLinkParaFora;
        QTest::newRow("link relativo que escapa") << R"(mkdir -p s/lib; echo novo > s/server.js
            ln -s ../../../.. s/lib/saida; tar -czf p.tar.gz -C s .)"
                                                  << kLinkParaFora;
        QTest::newRow("link seguido de arquivo escrito por ele")
            << R"(mkdir -p a b/js; ln -s "$FORA" a/js; echo novo > b/server.js; echo invadido > b/js/segredo.txt
            tar -cf p.tar -C a js; tar -rf p.tar -C b server.js js/segredo.txt; gzip -c p.tar > p.tar.gz)"
            << kTarFalhou;
        QTest::newRow("nome com ponto-ponto") << R"(mkdir s; echo novo > s/server.js; echo invadido > s/x
            tar -czf p.tar.gz -C s server.js x --transform 's,^x$,../../../x,')"
                                              << kTarFalhou;
        QTest::newRow("fifo") << R"(mkdir s; echo novo > s/server.js; mkfifo s/cano; tar -czf p.tar.gz -C s .)"
                              << "traz uma entrada que não é arquivo, pasta nem link";
        QTest::newRow("dispositivo, sem pastas") << R"(/usr/bin/python3 - <<'FIM'
import io, tarfile
with tarfile.open('p.tar.gz', 'w:gz', format=tarfile.PAX_FORMAT) as t:
    t.addfile(tarfile.TarInfo('server.js'), io.BytesIO())
    disco = tarfile.TarInfo('js/disco')
    disco.type, disco.devmajor, disco.devminor = tarfile.BLKTYPE, 8, 0
    t.addfile(disco)
FIM)"
                                                 << "traz uma entrada que não é arquivo, pasta nem link";
        QTest::newRow("bomba de 5 GiB") << kBomba << "passaria de [0-9]+ MiB descompactado";
    }
    void pacoteRuimNaoMexe()
    {
        QFETCH(QString, script);
        QFETCH(QString, motivo);
        corpo_ = pacote(script, fora_.path());
        QVERIFY(!corpo_.isEmpty());
        const QString antes = retrato(gerenciada());
        const QString foraAntes = retrato(fora_.path());
        const QStringList paiAntes = entradasDoPai();

        QElapsedTimer t;
        t.start();
        const ResultadoVazio r = esperar(atualizador_->baixarEAplicar(), 60000);
        QVERIFY(!r.ok());
        // Every byte arrived: the reason is the package's, never the network's.
        QVERIFY2(r.falha().pacoteRecusado(), qPrintable(r.falha().descricao()));
        const QRegularExpression esperado(
            QRegularExpression::anchoredPattern(QStringLiteral("o pacote baixado foi recusado: ") + motivo));
        QVERIFY2(esperado.match(r.falha().descricao()).hasMatch(), qPrintable(r.falha().descricao()));
        QCOMPARE(retrato(gerenciada()), antes);
        QCOMPARE(retrato(fora_.path()), foraAntes);
        QCOMPARE(entradasDoPai(), paiAntes); // no staging folder or download left
        qInfo("recusado em %lld ms", t.elapsed());
    }

    // What different programs make of the same folder: with or without
    // entries for its folders (then GNU tar reports each folder it creates on
    // the way), PAX or GNU headers, names past 100 bytes. Every one goes in
    // as the folder was, as server package and as editor package. tar speaks
    // the person's language here, as on a Brazilian desktop.
    void pacoteDeCadaProdutorEntra_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("GNU tar, lista de arquivos")
            << R"(cd "$FONTE"; find . ! -type d -printf '%P\0' | tar -czf "$OLDPWD/p.tar.gz" --null --no-recursion -T -)";
        QTest::newRow("GNU tar, -C pasta .") << R"(tar -czf p.tar.gz -C "$FONTE" .)";
        QTest::newRow("Python tarfile, PAX, sem pastas") << R"(/usr/bin/python3 - "$FONTE" <<'FIM'
import os, sys, tarfile
raiz = sys.argv[1]
with tarfile.open('p.tar.gz', 'w:gz', format=tarfile.PAX_FORMAT) as t:
    for pasta, pastas, arquivos in os.walk(raiz):
        for nome in sorted(arquivos) + [p for p in pastas if os.path.islink(os.path.join(pasta, p))]:
            caminho = os.path.join(pasta, nome)
            t.add(caminho, arcname=os.path.relpath(caminho, raiz), recursive=False)
FIM)";
        QTest::newRow("Python tarfile, data fora do calendário") << R"(/usr/bin/python3 - "$FONTE" <<'FIM'
import os, sys, tarfile
raiz = sys.argv[1]
with tarfile.open('p.tar.gz', 'w:gz', format=tarfile.PAX_FORMAT) as t:
    for pasta, pastas, arquivos in os.walk(raiz):
        for nome in sorted(arquivos):
            caminho = os.path.join(pasta, nome)
            info = t.gettarinfo(caminho, arcname=os.path.relpath(caminho, raiz))
            info.mtime = 2 ** 62
            with open(caminho, 'rb') as f:
                t.addfile(info, f) if info.isfile() else t.addfile(info)
FIM)";
        QTest::newRow("bsdtar, PAX, sem pastas")
            << R"(cd "$FONTE"; find . ! -type d -printf '%P\0' | bsdtar -czf "$OLDPWD/p.tar.gz" --format pax --null -n -T -)";
        QTest::newRow("busybox tar") << R"(cd "$FONTE"; busybox tar -czf "$OLDPWD/p.tar.gz" *)";
    }
    void pacoteDeCadaProdutorEntra()
    {
        QFETCH(QString, script);
        QTemporaryDir fonte;
        montarPacoteBom(fonte.path());
        corpo_ = pacote(script, fora_.path(), fonte.path());
        QVERIFY(!corpo_.isEmpty());
        const QStringList paiAntes = entradasDoPai();
        const QByteArray pessoas = ler(gerenciada("data/pessoas.json"));

        QList<std::pair<const char *, std::optional<QByteArray>>> antes;
        for (const char *nome : {"LANGUAGE", "LANG"})
            antes.append({nome, qEnvironmentVariableIsSet(nome) ? std::optional(qgetenv(nome)) : std::nullopt});
        qputenv("LANGUAGE", "pt_BR:pt");
        qputenv("LANG", "C.UTF-8");
        const auto volta = qScopeGuard([&antes] {
            for (const auto &[nome, valor] : antes)
                valor ? qputenv(nome, *valor) : qunsetenv(nome);
        });

        const ResultadoVazio r = esperar(atualizador_->baixarEAplicar(), 60000);
        QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.falha().descricao()));
        const QStringList nomes =
            QDir(fonte.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(retrato(gerenciada(), nomes), retrato(fonte.path()));
        QCOMPARE(ler(gerenciada("data/pessoas.json")), pessoas);
        QVERIFY(!QFileInfo::exists(gerenciada("node_modules/dep"))); // replaced whole
        QCOMPARE(entradasDoPai(), paiAntes);

        QVERIFY(esperar(atualizador_->sincronizarEditor(), 60000).ok());
        QCOMPARE(AtualizadorServidor::versaoLocalDoEditor(), std::optional<QString>("7"));
        QCOMPARE(retrato(gerenciada("mirelune"), nomes), retrato(fonte.path()));
    }

    void pacoteBomEntraEDadosFicam()
    {
        // An older build let links into the installation: the next package
        // must neither write through them nor follow them when replacing.
        QDir(gerenciada("js")).removeRecursively();
        QVERIFY(QFile::link(fora_.path(), gerenciada("js")));
        QVERIFY(QFile::link(fora_.path(), gerenciada("data/sub")));
        const QString foraAntes = retrato(fora_.path());
        const QByteArray pessoas = ler(gerenciada("data/pessoas.json"));
        const QByteArray tokens = ler(gerenciada("data/tokens.json"));
        const QStringList paiAntes = entradasDoPai();

        corpo_ = pacote(R"(mkdir -p s/js s/css s/lib s/data/sub s/data/novos s/node_modules/x s/node_modules/.bin
            echo novo > s/server.js; echo 41 > s/BUILD; echo '// novo' > s/js/app.js; echo '/* novo */' > s/css/app.css
            echo m > s/lib/m.js; echo '{}' > s/data/pessoas.json; echo '{}' > s/data/tokens.json
            echo '{"n":1}' > s/data/novos/padrao.json; echo invadido > s/data/sub/segredo.txt
            echo bin > s/node_modules/x/bin.js; ln -s ../x/bin.js s/node_modules/.bin/x
            tar -czf p.tar.gz -C s .)",
                        fora_.path());
        const ResultadoVazio r = esperar(atualizador_->baixarEAplicar());
        QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.falha().descricao()));

        QCOMPARE(ler(gerenciada("server.js")), QByteArray("novo\n"));
        QVERIFY(!QFileInfo(gerenciada("js")).isSymLink());
        QCOMPARE(ler(gerenciada("js/app.js")), QByteArray("// novo\n"));
        QCOMPARE(QDir(gerenciada("js")).entryList(QDir::Files), QStringList{"app.js"});
        QCOMPARE(ler(gerenciada("css/app.css")), QByteArray("/* novo */\n"));
        QCOMPARE(ler(gerenciada("lib/m.js")), QByteArray("m\n"));
        QCOMPARE(ler(gerenciada("node_modules/.bin/x")), QByteArray("bin\n"));    // a link inside the package
        QVERIFY(!QFileInfo::exists(gerenciada("node_modules/dep")));              // replaced whole
        QCOMPARE(ler(gerenciada("mirelune/index.html")), QByteArray("editor\n")); // not in the package
        // Data: what exists stays, what is new comes in, links stay unfollowed.
        QCOMPARE(ler(gerenciada("data/pessoas.json")), pessoas);
        QCOMPARE(ler(gerenciada("data/tokens.json")), tokens);
        QCOMPARE(ler(gerenciada("data/novos/padrao.json")), QByteArray("{\"n\":1}\n"));
        QVERIFY(QFileInfo(gerenciada("data/sub")).isSymLink());
        QCOMPARE(retrato(fora_.path()), foraAntes);
        QCOMPARE(entradasDoPai(), paiAntes);
    }

    void trocaInterrompidaDesfeitaNoProximoInicio()
    {
        const QString antes = retrato(gerenciada());
        // What a kill in the middle of a swap leaves: "js" already swapped
        // (the old one set aside), "lib" brought in, "server.js" not reached;
        // a staging folder, a download and a half-swapped editor.
        const QString separada = QDir(pai()).filePath("servidor.velho-abc123");
        QVERIFY(QDir().mkpath(separada + "/antigo"));
        escrever(
            separada + "/diario",
            R"([{"nome":"js","existia":true},{"nome":"lib","existia":false},{"nome":"server.js","existia":true}])");
        QVERIFY(QDir().rename(gerenciada("js"), separada + "/antigo/js"));
        escrever(gerenciada("js/app.js"), "// novo\n");
        escrever(gerenciada("lib/m.js"), "novo\n");
        escrever(QDir(pai()).filePath("servidor.novo-xyz789/server.js"), "novo\n");
        escrever(QDir(pai()).filePath("pacote-servidor-q1w2e3.tar.gz"), "meio download");
        QVERIFY(QDir().rename(gerenciada("mirelune"), gerenciada("mirelune.velho")));
        escrever(gerenciada("mirelune.novo/index.html"), "editor novo\n");

        AtualizadorServidor().instalarSeNecessario(); // the next start
        QCOMPARE(retrato(gerenciada()), antes);
        QCOMPARE(entradasDoPai(), QStringList{"servidor"});

        // A swap that had committed (no journal) keeps the new package.
        QVERIFY(QDir().mkpath(separada + "/antigo/js"));
        escrever(gerenciada("js/app.js"), "// novo\n");
        AtualizadorServidor().instalarSeNecessario();
        QCOMPARE(ler(gerenciada("js/app.js")), QByteArray("// novo\n"));
        QCOMPARE(entradasDoPai(), QStringList{"servidor"});
    }

    void editorRuimNaoMexe_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("link absoluto para fora") << R"(mkdir s; echo novo > s/index.html; ln -s "$FORA" s/assets
            tar -czf p.tar.gz -C s .)";
        QTest::newRow("fifo") << R"(mkdir s; echo novo > s/index.html; mkfifo s/cano; tar -czf p.tar.gz -C s .)";
        QTest::newRow("bomba de 5 GiB") << kBomba;
    }
    void editorRuimNaoMexe()
    {
        QFETCH(QString, script);
        corpo_ = pacote(script, fora_.path());
        const QString antes = retrato(gerenciada());
        const QString foraAntes = retrato(fora_.path());
        QVERIFY(esperar(atualizador_->sincronizarEditor(), 60000).ok()); // silent, as every editor failure
        QCOMPARE(retrato(gerenciada()), antes);
        QCOMPARE(retrato(fora_.path()), foraAntes);
        QCOMPARE(entradasDoPai(), QStringList{"servidor"});
    }

    void editorBomNaoSegueLinkPlantado()
    {
        // A link standing where the staging folder goes is removed, never written through.
        QVERIFY(QFile::link(fora_.path(), gerenciada("mirelune.novo")));
        const QString foraAntes = retrato(fora_.path());
        corpo_ = pacote(R"(mkdir -p s/assets; echo novo > s/index.html; echo js > s/assets/e.js
            tar -czf p.tar.gz -C s .)",
                        fora_.path());
        QVERIFY(esperar(atualizador_->sincronizarEditor()).ok());
        QCOMPARE(ler(gerenciada("mirelune/index.html")), QByteArray("novo\n"));
        QCOMPARE(AtualizadorServidor::versaoLocalDoEditor(), std::optional<QString>("7"));
        QVERIFY(!QFileInfo::exists(gerenciada("mirelune.novo")) && !QFileInfo(gerenciada("mirelune.novo")).isSymLink());
        QCOMPARE(retrato(fora_.path()), foraAntes);
    }

    void extracaoInterrompida_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void extracaoInterrompida()
    {
        QFETCH(int, sinal);
        // Many small files: long enough an extraction to stop tar midway.
        corpo_ = pacote(R"(mkdir -p s/js; echo novo > s/server.js; (cd s/js && seq -f 'f%g.js' 1 20000 | xargs touch)
            tar -czf p.tar.gz -C s .)",
                        fora_.path());
        const QString antes = retrato(gerenciada());

        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_FILHO_APLICAR", "1");
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::ForwardedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(filho.waitForStarted());

        // Serve the download and catch the child's tar; freeze it mid-way.
        QList<qint64> tars;
        QElapsedTimer t;
        t.start();
        while (tars.isEmpty() && t.elapsed() < 30000 && filho.state() == QProcess::Running) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            tars = filhosTar(filho.processId());
        }
        QVERIFY2(!tars.isEmpty(), "o tar do filho não apareceu");
        ::kill(tars.first(), SIGSTOP);
        ::kill(filho.processId(), sinal);
        QVERIFY(filho.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(tars.first()), 5000); // tar went with it

        QCOMPARE(retrato(gerenciada()), antes);
        AtualizadorServidor().instalarSeNecessario(); // the next start cleans up
        QCOMPARE(retrato(gerenciada()), antes);
        QCOMPARE(entradasDoPai(), QStringList{"servidor"});
    }
};

// The child of extracaoInterrompida: a Quilvo-like process that applies the
// package and quits on SIGTERM through the ordinary quit path.
int aplicarComoFilho(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SinaisDeSaida::instalar([] { QCoreApplication::quit(); });
    auto tarefa = []() -> QCoro::Task<> {
        AtualizadorServidor atualizador;
        co_await atualizador.baixarEAplicar();
        QCoreApplication::exit(3); // the test kills us before this
    };
    auto t = tarefa();
    return app.exec();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QV_FILHO_APLICAR"))
        return aplicarComoFilho(argc, argv);
    Ambiente::isolar();
    QCoreApplication app(argc, argv);
    TestePacotesHostis t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pacotes_hostis.moc"
