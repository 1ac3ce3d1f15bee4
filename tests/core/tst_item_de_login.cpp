// The login item: the autostart entry Quilvo writes, which entries count as
// on (a table of what desktops and people leave there), and which program
// it starts.
#include "core/supervisao/AjustesDaPessoa.h"
#include "plataforma/ItemDeLogin.h"

#include "Ambiente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString nome = QStringLiteral("quilvo-teste");

bool escrever(const QString &caminho, const QByteArray &conteudo, bool executavel = false)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(conteudo);
    f.close();
    return !executavel || f.setPermissions(f.permissions() | QFile::ExeOwner);
}
} // namespace

class TesteItemDeLogin : public QObject {
    Q_OBJECT
    QTemporaryDir pasta;
    QString programa;

private slots:
    void initTestCase()
    {
        programa = pasta.filePath(QStringLiteral("com espaço/quilvo"));
        QVERIFY(escrever(programa, "#!/bin/sh\n", true));
    }
    void cleanup() { QFile::remove(ItemDeLogin::caminho(nome)); }

    // What Quilvo writes is complete and reads back as on, a path with a
    // blank included; turning it off removes it.
    void escreveAEntradaCompleta()
    {
        QVERIFY(!ItemDeLogin::registrar(nome, {QStringLiteral("Quilvo"), QStringLiteral("Cuida do servidor local do set"),
                                               QStringLiteral("quilvo"), programa}));
        QFile f(ItemDeLogin::caminho(nome));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(linhas, (QStringList{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                                      QStringLiteral("Name=Quilvo"),
                                      QStringLiteral("Comment=Cuida do servidor local do set"),
                                      QStringLiteral("Icon=quilvo"), QStringLiteral("Exec=\"%1\"").arg(programa),
                                      QStringLiteral("TryExec=%1").arg(programa),
                                      QStringLiteral("X-GNOME-Autostart-enabled=true")}));
        QVERIFY(ItemDeLogin::habilitado(nome));
        QVERIFY(!ItemDeLogin::desregistrar(nome));
        QVERIFY(!ItemDeLogin::habilitado(nome));
        QVERIFY(!ItemDeLogin::desregistrar(nome)); // already gone: nothing to do
    }

    // Entries as the desktop's settings, older Quilvos or people leave them.
    void lidaComoODesktopLe_data()
    {
        QTest::addColumn<QString>("conteudo");
        QTest::addColumn<bool>("ligado");
        const QString exec = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quilvo\nExec=\"%1\"\n");
        QTest::newRow("só o essencial") << exec << true;
        QTest::newRow("Hidden=true") << exec + QStringLiteral("Hidden=true\n") << false;
        QTest::newRow("Hidden = True") << exec + QStringLiteral("Hidden = True\n") << false;
        QTest::newRow("GNOME desligou") << exec + QStringLiteral("X-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("GNOME ligado") << exec + QStringLiteral("X-GNOME-Autostart-enabled=true\n") << true;
        QTest::newRow("programa apagado")
            << QStringLiteral("[Desktop Entry]\nType=Application\nExec=/nao/existe/quilvo --bolso\n") << false;
        QTest::newRow("TryExec apagado") << exec + QStringLiteral("TryExec=/nao/existe/quilvo\n") << false;
        QTest::newRow("nome no PATH") << QStringLiteral("[Desktop Entry]\nExec=sh -c true\n") << true;
        QTest::newRow("sem Exec") << QStringLiteral("[Desktop Entry]\nType=Application\nName=Quilvo\n") << false;
        QTest::newRow("chaves de outro grupo")
            << exec + QStringLiteral("[Desktop Action x]\nHidden=true\nX-GNOME-Autostart-enabled=false\n") << true;
        QTest::newRow("vazio") << QString() << false;
    }
    void lidaComoODesktopLe()
    {
        QFETCH(QString, conteudo);
        QFETCH(bool, ligado);
        if (conteudo.contains(QLatin1String("%1")))
            conteudo = conteudo.arg(programa);
        QVERIFY(escrever(ItemDeLogin::caminho(nome), conteudo.toUtf8()));
        QCOMPARE(ItemDeLogin::habilitado(nome), ligado);
    }

    // The program started at login: the installed launcher on PATH (it
    // leads to an app folder), never this build's own path; without an
    // installation, the running program.
    void lancadorInstalado()
    {
        const QByteArray pathAntes = qgetenv("PATH");
        const auto volta = qScopeGuard([&] { qputenv("PATH", pathAntes); });
        QTemporaryDir raiz;
        const QString app = raiz.filePath(QStringLiteral("opt/Quilvo"));
        QVERIFY(escrever(app + QStringLiteral("/quilvo"), "#!/bin/sh\n", true));
        QVERIFY(escrever(app + QStringLiteral("/info.json"), R"j({"versao": "7", "nome": "1.0 (7)"})j"));
        const QString bin = raiz.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::link(app + QStringLiteral("/quilvo"), bin + QStringLiteral("/quilvo")));
        const QString vazio = raiz.filePath(QStringLiteral("vazio"));
        QVERIFY(QDir().mkpath(vazio));

        qputenv("PATH", vazio.toUtf8());
        QCOMPARE(AjustesDaPessoa::lancador(), QCoreApplication::applicationFilePath());
        qputenv("PATH", (vazio + QLatin1Char(':') + bin).toUtf8());
        QCOMPARE(AjustesDaPessoa::lancador(), bin + QStringLiteral("/quilvo"));
        // a "quilvo" on PATH that is no installed app (a build tree's) is not taken
        QVERIFY(escrever(vazio + QStringLiteral("/quilvo"), "#!/bin/sh\n", true));
        qputenv("PATH", vazio.toUtf8());
        QCOMPARE(AjustesDaPessoa::lancador(), QCoreApplication::applicationFilePath());
    }
};

QV_TESTE_SEM_GUI(TesteItemDeLogin)
#include "tst_item_de_login.moc"
