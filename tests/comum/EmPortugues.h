#pragma once
// Tells a text a person may read from one that leaks an English fragment of
// Qt, libc or the JSON parser: none of the English words those libraries use
// in their messages may appear as a word of it.
#include <QRegularExpression>
#include <QString>

inline QString palavraInglesa(const QString &texto)
{
    static const QRegularExpression palavras(
        QStringLiteral("\\b(connection|refused|host|not|found|timed|time|out|operation|canceled|cancelled|closed|"
                       "remote|network|server|unknown|error|failed|failure|illegal|value|missing|unterminated|"
                       "garbage|number|string|object|array|document|large|deep|nesting|escape|such|file|"
                       "directory|permission|denied|space|left|device|read|write|process|crashed|start|"
                       "resource|temporarily|unavailable|busy|exists|empty|invalid|the|of|is|to|too|and)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = palavras.match(texto);
    return m.hasMatch() ? m.captured(1) : QString();
}

// QVERIFY2-ready: a text with something to say and no English word in it.
#define QV_EM_PORTUGUES(texto)                                                                                         \
    do {                                                                                                               \
        const QString t_ = (texto);                                                                                    \
        QVERIFY2(!t_.trimmed().isEmpty(), "texto vazio");                                                              \
        QVERIFY2(palavraInglesa(t_).isEmpty(),                                                                         \
                 qPrintable(QStringLiteral("\"%1\" tem a palavra inglesa \"%2\"").arg(t_, palavraInglesa(t_))));       \
    } while (0)
