#pragma once
// Memory figures of a process from /proc, for the benchmarks and the tests
// that bound a peak. `pid` 0 means this process.
#include <QByteArray>
#include <QFile>
#include <QHash>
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

// The KiB fields of each mapping of /proc/<pid>/smaps ("Rss", "Pss",
// "Anonymous"...) summed by the mapping's name ("[heap]", "[anon]" for the
// nameless ones).
inline QHash<QString, QHash<QByteArray, qint64>> mapasPorNome(qint64 pid = 0)
{
    QHash<QString, QHash<QByteArray, qint64>> m;
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid > 0 ? QString::number(pid) : QStringLiteral("self")));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    QString atual;
    for (const QByteArray &linha : f.readAll().split('\n')) {
        const QList<QByteArray> partes = linha.simplified().split(' ');
        if (partes.value(0).contains('-')) // "start-end perms offset dev inode [name]"
            atual = partes.size() > 5 ? QString::fromUtf8(partes.mid(5).join(' ')) : QStringLiteral("[anon]");
        else if (partes.size() == 3 && partes[0].endsWith(':'))
            m[atual][partes[0].chopped(1)] += partes[1].toLongLong();
    }
    return m;
}
