// Every text the apps carry speaks to a Linux user: the string literals of
// every source file under src/ (outside comments and includes) are read and
// none may hold a macOS word ("Mac", Finder, Dock, the menu bar, Keychain,
// FileVault, the Command key and its symbols, ...). A short list keeps the
// literals that are names, never read by a person: a stored object name, a
// settings key, the user agent the web app recognises, a wire field.
#include "Ambiente.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

struct Literal {
    QString arquivo; // relative to the source tree
    int linha;
    QString texto;
};

// The string literals of a C++ source: plain, prefixed (u"", u8"", L"") and
// raw (R"x(...)x"), with their escapes left as written; comments, character
// literals and #include lines are skipped.
QList<Literal> literais(const QString &arquivo, const QString &fonte)
{
    QList<Literal> saida;
    const qsizetype n = fonte.size();
    int linha = 1;
    bool inicioDeLinha = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = fonte[i];
        auto proximo = [&](qsizetype k) { return k < n ? fonte[k] : QChar(); };
        if (c == u'\n') {
            ++linha;
            inicioDeLinha = true;
            ++i;
            continue;
        }
        if (inicioDeLinha && c == u'#') {
            const qsizetype fim = fonte.indexOf(u'\n', i);
            if (QStringView(fonte).mid(i).startsWith(u"#include")) {
                i = fim < 0 ? n : fim;
                continue;
            }
        }
        if (!c.isSpace())
            inicioDeLinha = false;
        if (c == u'/' && proximo(i + 1) == u'/') {
            const qsizetype fim = fonte.indexOf(u'\n', i);
            i = fim < 0 ? n : fim;
            continue;
        }
        if (c == u'/' && proximo(i + 1) == u'*') {
            const qsizetype fim = fonte.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype ate = fim < 0 ? n : fim + 2;
            linha += int(QStringView(fonte).mid(i, ate - i).count(u'\n'));
            i = ate;
            continue;
        }
        if (c == u'\'') {
            const bool separador = i > 0 && fonte[i - 1].isDigit() && proximo(i + 1).isLetterOrNumber()
                && !(fonte[i - 1] == u'8' && i > 1 && fonte[i - 2] == u'u');
            if (separador) { // 1'000
                ++i;
                continue;
            }
            qsizetype k = i + 1;
            while (k < n && fonte[k] != u'\'' && fonte[k] != u'\n')
                k += fonte[k] == u'\\' ? 2 : 1;
            i = k < n && fonte[k] == u'\'' ? k + 1 : k;
            continue;
        }
        if (c == u'R' && proximo(i + 1) == u'"' && (i == 0 || !fonte[i - 1].isLetterOrNumber() || fonte[i - 1] == u'8'
                                                     || fonte[i - 1] == u'u' || fonte[i - 1] == u'U'
                                                     || fonte[i - 1] == u'L')) {
            const qsizetype abre = fonte.indexOf(u'(', i + 2);
            const QString delimitador = u')' + fonte.mid(i + 2, abre - i - 2) + u'"';
            const qsizetype fecha = fonte.indexOf(delimitador, abre + 1);
            const QString texto = fonte.mid(abre + 1, fecha - abre - 1);
            saida.append({arquivo, linha, texto});
            linha += int(texto.count(u'\n'));
            i = fecha + delimitador.size();
            continue;
        }
        if (c == u'"') {
            qsizetype k = i + 1;
            while (k < n && fonte[k] != u'"' && fonte[k] != u'\n')
                k += fonte[k] == u'\\' ? 2 : 1;
            saida.append({arquivo, linha, fonte.mid(i + 1, k - i - 1)});
            i = k < n && fonte[k] == u'"' ? k + 1 : k;
            continue;
        }
        ++i;
    }
    return saida;
}

QList<Literal> literaisDasFontes()
{
    QList<Literal> todos;
    const QString raiz = Ambiente::fonte(QStringLiteral("src"));
    QDirIterator it(raiz, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        todos += literais(QStringLiteral("src/") + QDir(raiz).relativeFilePath(caminho), QString::fromUtf8(f.readAll()));
    }
    return todos;
}

// The macOS words, as a person would read them in a Portuguese text.
const QList<QRegularExpression> &palavrasDoMac()
{
    static const QList<QRegularExpression> lista = [] {
        QList<QRegularExpression> l;
        const auto cs = QRegularExpression::UseUnicodePropertiesOption;
        const auto ci = cs | QRegularExpression::CaseInsensitiveOption;
        for (const char *p : {"\\b[Mm]ac\\b", "\\b(mac ?OS|Mac ?OS|OS X|iMac|MacBook)", "\\bFinder\\b",
                              "\\bDock\\b", "\\bSpotlight\\b", "\\bLaunchpad\\b", "\\biCloud\\b", "\\bFileVault\\b",
                              "Keychain", "\\bGatekeeper\\b", "\\bTime Machine\\b", "\\bCommand\\b",
                              "\\bCmd\\b", "\\bOption\\b", "[⌘⌥⌃]", "\\bSafari\\b", "Application Support",
                              "/Applications\\b", "\\.dmg\\b", "\\bChaves\\b", "\\bLixo\\b"})
            l << QRegularExpression(QString::fromUtf8(p), cs);
        for (const char *p : {"barra de menus?\\b", "\\bmenu bar\\b", "acesso às chaves", "(ajustes|preferências) do sistema",
                              "monitor de atividade", "central de notificações"})
            l << QRegularExpression(QString::fromUtf8(p), ci);
        return l;
    }();
    return lista;
}

// Literals that are names, never read by a person.
struct Permitido {
    const char *arquivo;
    const char *texto;
    const char *porque;
};
const Permitido permitidos[] = {
    {"src/quilvo/ui/janela/PainelPrincipal.cpp", "Este Mac", "the sidebar group's object name, grupo-Este Mac"},
    {"src/core/supervisao/AjustesQuilvo.h", "tokenNoKeychain", "a stored settings key"},
    {"src/varkelo/ui/PaginaWeb.cpp", " VarkeloApp/1.0 Safari/605.1.15", "the user agent the web app recognises"},
    {"src/core/painel/PainelRemoto.cpp", "mac", "the panel service's field for a Quilvo's own session"},
};

bool permitido(const Literal &l)
{
    for (const Permitido &p : permitidos)
        if (l.arquivo == QLatin1String(p.arquivo) && l.texto == QString::fromUtf8(p.texto))
            return true;
    return false;
}

QString palavraDoMac(const QString &texto)
{
    for (const QRegularExpression &r : palavrasDoMac())
        if (const QRegularExpressionMatch m = r.match(texto); m.hasMatch())
            return m.captured(0);
    return {};
}

} // namespace

class TestePalavrasDoLinux : public QObject {
    Q_OBJECT

private slots:
    // The reader finds what the sweep relies on: literals of every kind,
    // none from a comment or an include.
    void leitorDeLiterais()
    {
        const QString fonte = QString::fromUtf8(
            "#include \"Mac.h\"\n// o Finder\n/* o \"Dock\" */ auto a = QStringLiteral(\"um\");\n"
            "char c = '\"'; auto b = u\"dois\" \"tr\\\"ês\";\nauto r = R\"js(qua\ntro)js\"; int m = 1'000;\n"
            "auto d = u8R\"(cinco)\";");
        QStringList textos;
        QList<int> linhas;
        for (const Literal &l : literais(QStringLiteral("x.cpp"), fonte)) {
            textos << l.texto;
            linhas << l.linha;
        }
        QCOMPARE(textos, (QStringList{"um", "dois", "tr\\\"ês", "qua\ntro", "cinco"}));
        QCOMPARE(linhas, (QList<int>{3, 4, 4, 5, 7}));

        const QList<Literal> todos = literaisDasFontes();
        QVERIFY2(todos.size() > 1000, qPrintable(QString::number(todos.size())));
        const auto tem = [&](const char *t) {
            return std::any_of(todos.begin(), todos.end(), [&](const Literal &l) { return l.texto == QString::fromUtf8(t); });
        };
        QVERIFY(tem("Abrir no navegador"));
        QVERIFY(tem("computador"));
    }

    void palavras_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("doMac");
        const QList<QPair<const char *, bool>> casos{
            {"Ninguém conectado a este Mac agora.", true},
            {"Sair deste computador", false},
            {"Abra o Finder", true},
            {"Mantenha no Dock", true},
            {"na barra de menus", true},
            {"na bandeja do sistema", false},
            {"guardado no Keychain", true},
            {"⌘R recarrega", true},
            {"Command+R recarrega", true},
            {"Ctrl+R recarrega", false},
            {"o comando do servidor", false},
            {"Ajustes do Sistema", true},
            {"endereço MAC da placa", false},
            {"a máquina", false},
        };
        for (const auto &[t, m] : casos)
            QTest::newRow(t) << QString::fromUtf8(t) << m;
    }
    void palavras()
    {
        QFETCH(QString, texto);
        QFETCH(bool, doMac);
        QCOMPARE(!palavraDoMac(texto).isEmpty(), doMac);
    }

    void nenhumaPalavraDoMacNosTextos()
    {
        QStringList achados;
        QSet<QString> permitidosVistos;
        for (const Literal &l : literaisDasFontes()) {
            const QString palavra = palavraDoMac(l.texto);
            if (palavra.isEmpty())
                continue;
            if (permitido(l)) {
                permitidosVistos << l.arquivo + u'|' + l.texto;
                continue;
            }
            achados << QStringLiteral("%1:%2: \"%3\" (%4)").arg(l.arquivo).arg(l.linha).arg(l.texto, palavra);
        }
        QVERIFY2(achados.isEmpty(), qPrintable(achados.join(u'\n')));
        // Every exception still names a literal that exists: a stale one
        // would hide the next real text that says it.
        for (const Permitido &p : permitidos)
            QVERIFY2(permitidosVistos.contains(QString::fromUtf8(p.arquivo) + u'|' + QString::fromUtf8(p.texto)),
                     p.porque);
    }
};

QV_TESTE_SEM_GUI(TestePalavrasDoLinux)
#include "tst_palavras_do_linux.moc"
