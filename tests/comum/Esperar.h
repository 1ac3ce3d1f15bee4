#pragma once
// Runs a task to its end in a nested event loop (servers under test live on the
// same thread) and hands back its result. A task that does not finish within
// the deadline fails the test run instead of hanging it.
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include <utility>

template <class T>
T esperar(QCoro::Task<T> &&tarefa, int ms = 20000)
{
    QEventLoop laco;
    if constexpr (std::is_void_v<T>) {
        bool fim = false;
        auto aguardar = [&]() -> QCoro::Task<> {
            co_await std::move(tarefa);
            fim = true;
            laco.quit();
        };
        auto t = aguardar();
        if (!fim) {
            QTimer::singleShot(ms, &laco, &QEventLoop::quit);
            laco.exec();
        }
        if (!fim)
            qFatal("the task did not finish within %d ms", ms);
    } else {
        std::optional<T> r;
        auto aguardar = [&]() -> QCoro::Task<> {
            r.emplace(co_await std::move(tarefa));
            laco.quit();
        };
        auto t = aguardar();
        if (!r) {
            QTimer::singleShot(ms, &laco, &QEventLoop::quit);
            laco.exec();
        }
        if (!r)
            qFatal("the task did not finish within %d ms", ms);
        return std::move(*r);
    }
}
