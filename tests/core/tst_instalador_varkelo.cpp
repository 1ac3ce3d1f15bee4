// The Varkelo installer with real folders: install when missing, refresh an
// older copy, leave a newer, equal or running one alone, never install on a
// start-up sync, and open the browser when there is nothing to open.
#include "Ambiente.h"
#include "core/atualizacao/InstaladorVarkelo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void gravar(const QString &caminho, const QByteArray &dados, bool executavel = false)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
    f.close();
    if (executavel)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A Varkelo app folder; `versao` empty leaves the build number out.
void criarVarkelo(const QString &pasta, const QString &versao, const QByteArray &marca)
{
    gravar(pasta + "/varkelo", "#!/bin/sh\necho \"$(dirname \"$0\") aberto\" >> \"$QV_MARCADOR\"\n", true);
    gravar(pasta + "/recursos/marca.txt", marca);
    gravar(pasta + "/recursos/varkelo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    const QString info = versao.isEmpty()
        ? QString(R"({"nome": "Varkelo"})")
        : QString(R"({"versao": "%1", "nome": "Varkelo", "executavel": "varkelo"})").arg(versao);
    gravar(pasta + "/info.json", info.toUtf8());
}

} // namespace

class TesteInstaladorVarkelo : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    int n_ = 0;

    InstaladorVarkelo::Locais novosLocais(bool comEmbutido)
    {
        const QString raiz = QDir(tmp_.path()).filePath(QString::number(++n_));
        InstaladorVarkelo::Locais l;
        if (comEmbutido) {
            l.embutido = raiz + "/Quilvo/recursos/Varkelo";
            criarVarkelo(*l.embutido, "3", "embutido");
        }
        l.destino = raiz + "/opt/Varkelo";
        l.dadosDoUsuario = raiz + "/dados";
        QDir().mkpath(raiz + "/opt");
        return l;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        qputenv("QV_MARCADOR", QDir(tmp_.path()).filePath("marcador").toUtf8());
    }

    void sincronizar_data()
    {
        QTest::addColumn<bool>("comEmbutido");
        QTest::addColumn<QString>("instalada"); // "-" = nothing installed; "" = no build number
        QTest::addColumn<bool>("instalarSeFaltar");
        QTest::addColumn<bool>("rodando");
        QTest::addColumn<bool>("devolve");
        QTest::addColumn<QByteArray>("marcaFinal"); // what is at the destination afterwards ("" = nothing)
        QTest::newRow("sem copia embutida") << false << "1" << true << false << false << QByteArray("instalado");
        QTest::newRow("falta, instala") << true << "-" << true << false << true << QByteArray("embutido");
        QTest::newRow("falta, so sincroniza") << true << "-" << false << false << false << QByteArray();
        QTest::newRow("mesma versao") << true << "3" << false << false << true << QByteArray("instalado");
        QTest::newRow("mais nova") << true << "9" << false << false << true << QByteArray("instalado");
        QTest::newRow("mais velha") << true << "2" << false << false << true << QByteArray("embutido");
        QTest::newRow("mais velha rodando") << true << "2" << false << true << true << QByteArray("instalado");
        QTest::newRow("sem numero conta como 0") << true << "" << false << false << true << QByteArray("embutido");
    }
    void sincronizar()
    {
        QFETCH(bool, comEmbutido);
        QFETCH(QString, instalada);
        QFETCH(bool, instalarSeFaltar);
        QFETCH(bool, rodando);
        QFETCH(bool, devolve);
        QFETCH(QByteArray, marcaFinal);
        const auto l = novosLocais(comEmbutido);
        if (instalada != "-")
            criarVarkelo(l.destino, instalada, "instalado");
        QProcess vivo;
        if (rodando) {
            QFile::copy("/bin/sleep", l.destino + "/sleep-varkelo");
            vivo.start(l.destino + "/sleep-varkelo", {"30"});
            QVERIFY(vivo.waitForStarted());
            QTRY_VERIFY(InstaladorVarkelo::rodando(l.destino));
        } else if (instalada != "-") {
            QVERIFY(!InstaladorVarkelo::rodando(l.destino));
        }

        const auto r = InstaladorVarkelo::sincronizar(instalarSeFaltar, l);
        if (rodando) {
            vivo.kill();
            vivo.waitForFinished();
        }
        QCOMPARE(r, devolve ? std::optional<QString>(l.destino) : std::nullopt);
        QCOMPARE(ler(l.destino + "/recursos/marca.txt"), marcaFinal);
        QVERIFY(!QFileInfo::exists(QFileInfo(l.destino).absolutePath() + "/.Varkelo-novo"));
        const bool copiou = marcaFinal == "embutido";
        QCOMPARE(QFileInfo::exists(l.dadosDoUsuario + "/applications/varkelo.desktop"), copiou);
        if (copiou) {
            QVERIFY(QFileInfo(l.destino + "/varkelo").isExecutable());
            QVERIFY(ler(l.dadosDoUsuario + "/applications/varkelo.desktop")
                        .contains("Exec=\"" + l.destino.toUtf8() + "/varkelo\""));
            QVERIFY(QFileInfo::exists(l.dadosDoUsuario + "/icons/hicolor/scalable/apps/varkelo.svg"));
            QCOMPARE(InstaladorVarkelo::versao(l.destino), 3);
        }
    }

    // A half-copied staging folder from an earlier run is replaced.
    void restoDeCopiaAnterior()
    {
        const auto l = novosLocais(true);
        gravar(QFileInfo(l.destino).absolutePath() + "/.Varkelo-novo/lixo", "x");
        QCOMPARE(InstaladorVarkelo::sincronizar(true, l), std::optional<QString>(l.destino));
        QVERIFY(!QFileInfo::exists(l.destino + "/lixo"));
        QVERIFY(!QFileInfo::exists(QFileInfo(l.destino).absolutePath() + "/.Varkelo-novo"));
    }

    // `abrir` starts the installed Varkelo, else the browser (a stand-in
    // xdg-open on the PATH records the address).
    void abrir()
    {
        const QString marcador = QDir(tmp_.path()).filePath("marcador");
        const QString bin = QDir(tmp_.path()).filePath("bin");
        gravar(bin + "/xdg-open", "#!/bin/sh\necho \"navegador $1\" >> \"$QV_MARCADOR\"\n", true);
        qputenv("PATH", (bin + ":" + qgetenv("PATH")).toUtf8());

        const auto comVarkelo = novosLocais(true);
        QFile::remove(marcador);
        InstaladorVarkelo::abrir(QUrl("http://localhost:1440"), comVarkelo);
        QTRY_COMPARE(QString::fromUtf8(ler(marcador)), comVarkelo.destino + " aberto\n");

        auto semCopia = novosLocais(false);
        criarVarkelo(semCopia.destino, "1", "instalado"); // installed, but nothing carried
        QFile::remove(marcador);
        InstaladorVarkelo::abrir(QUrl("http://localhost:1440"), semCopia);
        QTRY_COMPARE(QString::fromUtf8(ler(marcador)), QString("navegador http://localhost:1440\n"));
    }
};

QV_TESTE_SEM_GUI(TesteInstaladorVarkelo)
#include "tst_instalador_varkelo.moc"
