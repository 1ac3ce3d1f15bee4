// Readable ink in every theme, from the catalogue's colours: every text role
// on every surface of the 17 themes reaches 4.5:1 (3:1 for large titles and
// badges); a theme colour that reads already is drawn as it is; labels on a
// filled `azul` take white where white reads. The catalogue never changes.
#include <QApplication>
#include <QtTest>

#include "Ambiente.h"
#include "ondrel/Contraste.h"
#include "ondrel/Superficie.h"
#include "ondrel/Tema.h"

namespace {

struct Papel {
    const char *nome;
    QColor (*cor)(const Tema &);
    double minimo;
};

// The colours under a text on each surface, as the window composes them.
QList<QPair<QString, QList<QColor>>> superficies(const Tema &t)
{
    using M = ModificadorSuperficie;
    auto com = [&](QList<QColor> f, Superficie s) {
        const M::Aparencia a = M::aparencia(s, t);
        f = Contraste::comCamada(f, a.fundo);
        return a.material.alpha() > 0 ? Contraste::comCamada(f, a.material) : f;
    };
    const QList<QColor> pagina = Contraste::fundosDaPagina(t);
    return {{QStringLiteral("página"), pagina},
            {QStringLiteral("barra lateral"), Contraste::comCamada(pagina, comOpacidade(t.painel, 0.35))},
            {QStringLiteral("cartão"), com(pagina, Superficie::elevada)},
            {QStringLiteral("comum"), com(pagina, Superficie::comum)},
            {QStringLiteral("rebaixada"), com(pagina, Superficie::rebaixada)},
            {QStringLiteral("rebaixada no cartão"), com(com(pagina, Superficie::elevada), Superficie::rebaixada)}};
}

} // namespace

class TesteContraste : public QObject {
    Q_OBJECT

private slots:
    void razaoDoWcag()
    {
        QCOMPARE(Contraste::razao(Qt::black, Qt::white), 21.0);
        QCOMPARE(Contraste::razao(Qt::white, Qt::white), 1.0);
        QVERIFY(qAbs(Contraste::razao(QColor(0x76, 0x76, 0x76), Qt::white) - 4.54) < 0.01);
        // translucent text is judged as drawn
        QVERIFY(Contraste::pior(QColor::fromRgbF(0, 0, 0, 0.2f), {Qt::white}) < 2);
    }

    // The table: 17 themes x text roles x surfaces.
    void tabelaDeContraste_data()
    {
        QTest::addColumn<QString>("tema");
        for (const Tema &t : Tema::todos())
            QTest::newRow(qPrintable(t.id)) << t.id;
    }
    void tabelaDeContraste()
    {
        QFETCH(QString, tema);
        const Tema &t = Tema::porId(tema);
        const Papel papeis[] = {
            {"texto", [](const Tema &x) { return x.texto; }, Contraste::texto},
            {"textoSec", [](const Tema &x) { return x.textoSec; }, Contraste::texto},
            {"nota a 0.85", [](const Tema &x) { return comOpacidade(x.textoSec, 0.85); }, Contraste::texto},
            {"laranja", [](const Tema &x) { return x.laranja; }, Contraste::texto},
            {"vermelho", [](const Tema &x) { return x.vermelho; }, Contraste::texto},
            {"verde", [](const Tema &x) { return x.verde; }, Contraste::texto},
            {"azul", [](const Tema &x) { return x.azul; }, Contraste::texto},
            {"título", [](const Tema &x) { return x.texto; }, Contraste::grande},
        };
        for (const auto &[nome, fundos] : superficies(t))
            for (const Papel &p : papeis) {
                const QColor cor = p.cor(t);
                const QColor tinta = Contraste::legivel(cor, fundos, p.minimo);
                QVERIFY2(Contraste::pior(tinta, fundos) >= p.minimo,
                         qPrintable(QStringLiteral("%1 em %2: %3").arg(p.nome, nome).arg(Contraste::pior(tinta, fundos))));
                if (Contraste::pior(cor, fundos) >= p.minimo)
                    QCOMPARE(tinta, cor); // a colour that reads is left alone
            }
        // Badges: their colour on the page colour that fills them.
        const QColor pagina = Contraste::sobre(t.pagina, Qt::black);
        for (const QColor c : {t.verde, t.amarelo, t.vermelho, t.laranja, t.azul, t.textoSec})
            QVERIFY(Contraste::razao(Contraste::legivel(c, {pagina}, Contraste::grande), pagina) >= Contraste::grande);
        // A strong button: white where it reads on azul, else another ink.
        const QColor tinta = Contraste::tintaSobre(t.azul, t);
        QVERIFY(Contraste::razao(tinta, t.azul) >= Contraste::texto);
        if (Contraste::razao(Qt::white, t.azul) >= Contraste::texto)
            QCOMPARE(tinta, QColor(Qt::white));
    }

    // The faults this mends, pinned on the catalogue's own colours.
    void oQueOCatalogoNaoAlcancaSozinho()
    {
        const Tema &papelao = Tema::porId(QStringLiteral("theme-papelao"));
        const auto cartao = superficies(papelao).at(2).second;
        QVERIFY(Contraste::pior(papelao.texto, cartao) < 2);        // cream on cream
        const QColor tinta = Contraste::legivel(papelao.texto, cartao);
        QVERIFY(Contraste::luminancia(tinta) < Contraste::luminancia(papelao.texto)); // darkened
        for (const char *id : {"theme-palestina", "theme-estrela", "theme-brasil", "theme-cyberpunk", "theme-cinema",
                               "theme-tapete-vermelho"}) {
            const Tema &t = Tema::porId(QString::fromLatin1(id));
            QVERIFY2(Contraste::razao(Qt::white, t.azul) < 2, id);
            QVERIFY(Contraste::tintaSobre(t.azul, t) != QColor(Qt::white));
        }
        // the catalogue keeps its stored colour
        QCOMPARE(papelao.texto, QColor::fromRgbF(0.9686f, 0.9255f, 0.7882f));
    }
};

QTEST_MAIN(TesteContraste)
#include "tst_contraste.moc"
