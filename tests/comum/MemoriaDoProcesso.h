#pragma once
// Memory figures of a process from /proc, for the benchmarks and the tests
// that bound a peak. `pid` 0 means this process.
#include <QByteArray>
#include <QFile>
#include <QString>

// A line of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); -1 when unreadable.
inline qint64 statusKiB(const char *campo, qint64 pid = 0)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid > 0 ? QString::number(pid) : QStringLiteral("self")));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefixo = QByteArray(campo) + ':';
    for (const QByteArray &linha : f.readAll().split('\n')) {
        if (linha.startsWith(prefixo))
            return linha.mid(prefixo.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resets the peak RSS (VmHWM) to the current RSS; false when the kernel refused.
inline bool zerarPico(qint64 pid = 0)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid > 0 ? QString::number(pid) : QStringLiteral("self")));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
