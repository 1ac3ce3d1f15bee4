#pragma once
// Stops an AppState's child when a test ends, also when a check bailed out
// early, and waits for it to be gone so the next test finds a free port.
#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"

#include <QElapsedTimer>
#include <QTest>

struct ParadaGarantida {
    AppState *e;
    ~ParadaGarantida()
    {
        e->pararServidor();
        QElapsedTimer t;
        t.start();
        while (e->processo()->rodando() && t.elapsed() < 8000)
            QTest::qWait(50);
    }
};
