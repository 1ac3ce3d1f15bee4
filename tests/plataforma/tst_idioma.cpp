// Qt's own texts in Portuguese on a desktop that speaks English (the test
// runs with LANG=C): the standard buttons of a message box and a button box,
// the file dialog's buttons and an input field's own menu, and the default
// locale.
#include "Ambiente.h"
#include "plataforma/Idioma.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {
QStringList textos(const QList<QAction *> &acoes)
{
    QStringList t;
    for (const QAction *a : acoes)
        if (!a->isSeparator())
            t << a->text().remove(u'&').section(u'\t', 0, 0);
    return t;
}
} // namespace

class TesteIdioma : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(qgetenv("LANG"), QByteArray("C"));
        // Before: Qt speaks English here.
        QDialogButtonBox antes(QDialogButtonBox::Cancel);
        QCOMPARE(antes.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
        QVERIFY2(Idioma::portugues(), qPrintable(Idioma::pastaDasTraducoes()));
        QVERIFY(Idioma::portugues()); // a second call installs nothing more
        QCOMPARE(qApp->findChildren<QTranslator *>().size(), 1);
    }

    void localidade()
    {
        QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
    }

    void botoesPadrao_data()
    {
        QTest::addColumn<int>("botao");
        QTest::addColumn<QString>("texto");
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Cancelar");
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << QStringLiteral("Sim");
        QTest::newRow("No") << int(QDialogButtonBox::No) << QStringLiteral("Não");
        QTest::newRow("Close") << int(QDialogButtonBox::Close) << QStringLiteral("Fechar");
        QTest::newRow("Save") << int(QDialogButtonBox::Save) << QStringLiteral("Salvar");
    }
    void botoesPadrao()
    {
        QFETCH(int, botao);
        QFETCH(QString, texto);
        const auto b = QDialogButtonBox::StandardButton(botao);
        QDialogButtonBox caixa(b);
        QCOMPARE(caixa.button(b)->text().remove(u'&'), texto);
        QMessageBox mensagem(QMessageBox::Question, QStringLiteral("Quilvo"), QStringLiteral("Apagar?"),
                             QMessageBox::StandardButtons(botao));
        QCOMPARE(mensagem.button(QMessageBox::StandardButton(botao))->text().remove(u'&'), texto);
    }

    void seletorDeArquivos()
    {
        QFileDialog d(nullptr, QString(), Ambiente::raiz());
        d.setOption(QFileDialog::DontUseNativeDialog);
        auto *botoes = d.findChild<QDialogButtonBox *>();
        QVERIFY(botoes);
        QCOMPARE(botoes->button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
        QCOMPARE(botoes->button(QDialogButtonBox::Open)->text().remove(u'&'), QStringLiteral("Abrir"));
    }

    void menuDoCampo()
    {
        QLineEdit campo(QStringLiteral("texto"));
        campo.selectAll();
        std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
        const QStringList t = textos(menu->actions());
        QVERIFY2(t.contains(QStringLiteral("Copiar")) && t.contains(QStringLiteral("Colar")), qPrintable(t.join('|')));
        QVERIFY2(!t.contains(QStringLiteral("Copy")), qPrintable(t.join('|')));
    }
};

QV_TESTE_COM_GUI(TesteIdioma)
#include "tst_idioma.moc"
