#pragma once
// Runs a script in a test page and waits for its result.
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

inline QVariant js(QWebEnginePage *p, const QString &codigo, int esperaMs = 30000)
{
    QVariant r;
    bool pronto = false;
    p->runJavaScript(codigo, [&](const QVariant &v) {
        r = v;
        pronto = true;
    });
    if (!QTest::qWaitFor([&] { return pronto; }, esperaMs))
        qWarning("script sem resposta: %s", qPrintable(codigo));
    return r;
}
