#pragma once
// A fresh AppState for a test: settings and token file cleared, pointed at
// `url`, logged in with `token` (empty: logged out), nothing started yet.
#include "AjustesQuilvo.h"
#include "AppState.h"
#include "Plataforma.h"

#include <QFile>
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
