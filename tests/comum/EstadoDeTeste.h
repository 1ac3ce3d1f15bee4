#pragma once
// A fresh AppState for a test: settings and token file cleared, pointed at
// `url`, logged in with `token` (empty: logged out), nothing started yet.
#include "core/supervisao/AjustesQuilvo.h"
#include "core/supervisao/AppState.h"
#include "plataforma/Plataforma.h"

#include <QFile>
#include <QTest>
#include <memory>

inline std::unique_ptr<AppState> estadoPara(const QString &url, const QString &token, bool automatico = false)
{
    AjustesQuilvo().clear();
    QFile::remove(Plataforma::arquivoToken());
    auto e = std::make_unique<AppState>();
    e->setBaseURLTexto(url);
    e->setIniciarServidorAutomaticamente(automatico);
    e->setToken(token);
    return e;
}

// The same, with the token's scope loaded (waits up to 10 s).
inline std::unique_ptr<AppState> estadoComEscopo(const QString &url, const QString &token)
{
    auto e = estadoPara(url, token);
    e->carregarEscopo(0);
    if (!QTest::qWaitFor([&] { return e->escopo().has_value(); }, 10000))
        qWarning("scope never loaded");
    return e;
}
