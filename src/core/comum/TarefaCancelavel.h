#pragma once
// The handle of a background coroutine that can be cancelled: the coroutine
// holds it (shared) and tests `cancelada()` after each suspension; its waits
// (`dormir`, `esperarDados`) end at once when it is cancelled, so a cancelled
// task stops at its next suspension point instead of after a sleep or a
// silent stream.
#include <QCoroTask>
#include <QObject>
#include <memory>

class QNetworkReply;

class TarefaCancelavel : public QObject {
    Q_OBJECT
public:
    bool cancelada() const { return m_cancelada; }
    void cancelar();

    // Sleeps `ms`, or less when cancelled meanwhile.
    static QCoro::Task<> dormir(std::shared_ptr<TarefaCancelavel> t, int ms);
    // Waits until `r` has its head or bytes to read or has finished, or `t` is
    // cancelled.
    static QCoro::Task<> esperarDados(std::shared_ptr<TarefaCancelavel> t, QNetworkReply *r);

signals:
    void foiCancelada();

private:
    bool m_cancelada = false;
};
