#include "core/comum/TarefaCancelavel.h"

#include <QCoroTimer>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QTimer>
#include <limits>

void TarefaCancelavel::cancelar()
{
    if (m_cancelada)
        return;
    m_cancelada = true;
    emit foiCancelada();
}

QCoro::Task<> TarefaCancelavel::dormir(std::shared_ptr<TarefaCancelavel> t, int ms)
{
    if (!t || t->cancelada())
        co_return;
    QTimer toque;
    toque.setSingleShot(true);
    QObject::connect(t.get(), &TarefaCancelavel::foiCancelada, &toque, [&toque] {
        if (!QCoreApplication::closingDown()) // at exit nothing waits for us
            toque.start(0);
    });
    toque.start(std::max(ms, 0));
    co_await toque; // whichever source fires first
}

QCoro::Task<> TarefaCancelavel::esperarDados(std::shared_ptr<TarefaCancelavel> t, QNetworkReply *r)
{
    if (!t || t->cancelada() || r->bytesAvailable() > 0 || r->isFinished())
        co_return;
    QTimer toque;
    toque.setSingleShot(true);
    const auto acordar = [&toque] {
        if (!QCoreApplication::closingDown())
            toque.start(0);
    };
    QObject::connect(t.get(), &TarefaCancelavel::foiCancelada, &toque, acordar);
    QObject::connect(r, &QNetworkReply::readyRead, &toque, acordar);
    QObject::connect(r, &QNetworkReply::finished, &toque, acordar);
    QObject::connect(r, &QNetworkReply::metaDataChanged, &toque, acordar);
    toque.start(std::numeric_limits<int>::max()); // armed: an idle timer would not be waited for
    co_await toque;                               // whichever source fires first
}
