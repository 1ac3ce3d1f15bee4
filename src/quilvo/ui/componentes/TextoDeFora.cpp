#include "quilvo/ui/componentes/TextoDeFora.h"

#include "plataforma/Navegador.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace TextoDeFora {

namespace {

// Combining marks kept in a row over one letter: enough for any script,
// too few to paint over the lines around it.
constexpr int marcasSeguidas = 8;

bool ehMarca(QChar c)
{
    const QChar::Category k = c.category();
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

// Where to cut `texto` to keep at most `n` characters: the last character
// edge at or before n (a grapheme that alone is longer than the window is
// cut inside, never between the halves of a surrogate pair).
qsizetype ondeCortar(const QString &texto, int n)
{
    const QString janela = texto.left(qsizetype(n) + 1);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, janela);
    f.setPosition(n);
    qsizetype p = f.isAtBoundary() ? n : f.toPreviousBoundary();
    if (p <= 0) {
        p = n;
        if (p > 0 && texto.at(p - 1).isHighSurrogate())
            --p;
    }
    return p;
}

QString afinarMarcas(const QString &texto)
{
    int seguidas = 0;
    bool afinar = false;
    for (QChar c : texto) {
        seguidas = ehMarca(c) ? seguidas + 1 : 0;
        if (seguidas > marcasSeguidas) {
            afinar = true;
            break;
        }
    }
    if (!afinar)
        return texto;
    QString r;
    r.reserve(texto.size());
    seguidas = 0;
    for (QChar c : texto) {
        seguidas = ehMarca(c) ? seguidas + 1 : 0;
        if (seguidas <= marcasSeguidas)
            r.append(c);
    }
    return r;
}

// A document that never loads anything: no resource is read, and its layout
// does nothing (an image of a parsed text is never measured, so nothing is
// opened to learn its size).
class LayoutInerte : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

class DocumentoSemCarga : public QTextDocument {
public:
    DocumentoSemCarga() { setDocumentLayout(new LayoutInerte(this)); }

protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// Inline syntax only: block markers at the start of a line (headings,
// quotes, lists, rules, fences) are escaped so they read as themselves, and
// every line break is kept as a hard break.
QString soEmLinha(const QString &texto)
{
    static const QRegularExpression numerada(QStringLiteral("^\\d+([.)])(\\s|$)"));
    static const QRegularExpression bloco(
        QStringLiteral("^(#{1,6}(\\s|$)|>|[-+*](\\s|$)|```|~~~|=+\\s*$|-+\\s*$|_{3,}\\s*$|\\*{3,}\\s*$)"));
    QStringList linhas = QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (QString &l : linhas) {
        qsizetype i = 0;
        while (i < l.size() && (l.at(i) == QLatin1Char(' ') || l.at(i) == QLatin1Char('\t')))
            ++i;
        const QString resto = l.mid(i);
        if (const auto m = numerada.match(resto); m.hasMatch())
            l.insert(i + m.capturedStart(1), QLatin1Char('\\'));
        else if (bloco.match(resto).hasMatch())
            l.insert(i, QLatin1Char('\\'));
    }
    return linhas.join(QStringLiteral("\\\n"));
}

// Escaped text with its hard line breaks as <br>.
QString html(const QString &texto)
{
    QString r = texto.toHtmlEscaped();
    r.replace(QChar::LineSeparator, QStringLiteral("<br>"));
    r.replace(QChar::ParagraphSeparator, QStringLiteral("<br>"));
    return r;
}

} // namespace

QString marcaDeCorte() { return QString(QChar(0x2026)); }

QString desenhavel(const QString &texto, int n)
{
    if (texto.size() <= n)
        return afinarMarcas(texto);
    return afinarMarcas(texto.left(ondeCortar(texto, n))) + marcaDeCorte();
}

bool excede(const QString &texto, int n) { return texto.size() > n; }

QString nome(const QString &texto, int n)
{
    QString r = desenhavel(texto, n);
    for (QChar &c : r) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x0b || u == 0x0c || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return r;
}

QString isolado(const QString &texto)
{
    // A closing PDI inside the text with no opening isolate of its own would
    // close ours: such strays are dropped.
    QString r;
    r.reserve(texto.size() + 2);
    r.append(QChar(0x2068));
    int abertos = 0;
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u == 0x2066 || u == 0x2067 || u == 0x2068)
            ++abertos;
        else if (u == 0x2069) {
            if (abertos == 0)
                continue;
            --abertos;
        }
        r.append(c);
    }
    r.append(QChar(0x2069));
    return r;
}

QString dica(const QString &texto)
{
    return QStringLiteral("<qt>") + html(desenhavel(texto, 1000)) + QStringLiteral("</qt>");
}

QString paraMenu(const QString &texto) { return nome(texto, 80).replace(QLatin1Char('&'), QStringLiteral("&&")); }

void simples(QLabel *rotulo) { rotulo->setTextFormat(Qt::PlainText); }

void simples(QMessageBox *caixa) { caixa->setTextFormat(Qt::PlainText); }

void respostaSegura(QMessageBox *caixa, QPushButton *seguro)
{
    caixa->setDefaultButton(seguro);
    caixa->setEscapeButton(seguro);
    // In a dialog every push button defaults on focus; only the safe one
    // starts with it.
    for (QAbstractButton *b : caixa->buttons())
        if (auto *p = qobject_cast<QPushButton *>(b); p && p != seguro)
            p->setAutoDefault(false);
    seguro->setFocus();
}

bool daWeb(const QUrl &endereco)
{
    const QString esquema = endereco.scheme().toLower();
    return endereco.isValid() && (esquema == QLatin1String("http") || esquema == QLatin1String("https"))
        && !endereco.host().isEmpty();
}

bool abrirLink(const QUrl &endereco)
{
    if (!daWeb(endereco))
        return false;
    return Navegador::abrir(endereco);
}

Marcado comMarcas(const QString &texto, int n)
{
    Marcado m;
    m.cortado = excede(texto, n);
    const QString parte = desenhavel(texto, n);
    DocumentoSemCarga doc;
    doc.setMarkdown(soEmLinha(parte), QTextDocument::MarkdownNoHTML);

    QString rico;
    QString lido;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin()) {
            rico += QStringLiteral("<br>");
            lido += QLatin1Char('\n');
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (!fr.isValid())
                continue;
            const QTextCharFormat f = fr.charFormat();
            QString t = fr.text();
            if (f.isImageFormat()) {
                // Never loaded: each image reads as its alt text.
                const QString alt = f.stringProperty(QTextFormat::ImageAltText);
                const int quantas = int(t.count(QChar::ObjectReplacementCharacter));
                t = alt.repeated(std::max(1, quantas));
            } else {
                t.remove(QChar::ObjectReplacementCharacter);
            }
            if (t.isEmpty())
                continue;
            QString trecho = html(t);
            if (f.fontFixedPitch() || f.font().fixedPitch())
                trecho = QStringLiteral("<code>") + trecho + QStringLiteral("</code>");
            if (f.fontStrikeOut())
                trecho = QStringLiteral("<s>") + trecho + QStringLiteral("</s>");
            if (f.fontItalic())
                trecho = QStringLiteral("<i>") + trecho + QStringLiteral("</i>");
            if (f.fontWeight() > QFont::Normal)
                trecho = QStringLiteral("<b>") + trecho + QStringLiteral("</b>");
            if (f.isAnchor()) {
                const QUrl alvo(f.anchorHref(), QUrl::StrictMode);
                if (daWeb(alvo)) {
                    const QString href = alvo.toString(QUrl::FullyEncoded);
                    m.links << href;
                    trecho = QStringLiteral("<a href=\"") + href.toHtmlEscaped() + QStringLiteral("\">") + trecho
                        + QStringLiteral("</a>");
                }
            }
            rico += trecho;
            t.replace(QChar::LineSeparator, QLatin1Char('\n'));
            t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            lido += t;
        }
    }
    if (lido.trimmed().isEmpty() && !parte.trimmed().isEmpty()) {
        // Nothing readable came out: the text as it is.
        m.texto = parte;
        m.lido = parte;
        m.links.clear();
        return m;
    }
    m.texto = QStringLiteral("<div style=\"white-space: pre-wrap\">") + rico + QStringLiteral("</div>");
    m.rico = true;
    m.lido = lido;
    return m;
}

} // namespace TextoDeFora
