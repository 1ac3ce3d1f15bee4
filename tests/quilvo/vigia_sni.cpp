// A small StatusNotifierWatcher for the tray tests: owns the watcher's name on
// the session bus, says a host is registered, prints "ITEM <service> <path>"
// for every item that registers, and on the lines "ativar X Y" and
// "contexto X Y" read from its input calls that item's Activate and
// ContextMenu, as a desktop's tray host does on a click.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusConnectionInterface>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

class Vigia : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistrado)
    Q_PROPERTY(int ProtocolVersion READ versao)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ itens)

public:
    bool hostRegistrado() const { return true; }
    int versao() const { return 0; }
    QStringList itens() const { return m_itens; }

    QString servico, caminho = QStringLiteral("/StatusNotifierItem");

public slots:
    void RegisterStatusNotifierItem(const QString &item, const QDBusMessage &m)
    {
        if (item.startsWith(QLatin1Char('/'))) {
            servico = m.service();
            caminho = item;
        } else {
            servico = item;
        }
        m_itens << servico + caminho;
        std::printf("ITEM %s %s\n", qPrintable(servico), qPrintable(caminho));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(servico + caminho);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &);
    void StatusNotifierItemUnregistered(const QString &);
    void StatusNotifierHostRegistered();

private:
    QStringList m_itens;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Vigia vigia;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &vigia,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "vigia: sem barramento\n");
        return 1;
    }
    std::printf("PRONTO\n");
    std::fflush(stdout);
    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entrada, &QSocketNotifier::activated, &app, [&] {
        char linha[256];
        const ssize_t n = ::read(STDIN_FILENO, linha, sizeof linha - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        linha[n] = 0;
        for (const QString &l : QString::fromUtf8(linha).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList p = l.split(QLatin1Char(' '));
            const QString metodo =
                p.value(0) == QLatin1String("ativar") ? QStringLiteral("Activate") : QStringLiteral("ContextMenu");
            QDBusMessage m = QDBusMessage::createMethodCall(vigia.servico, vigia.caminho,
                                                            QStringLiteral("org.kde.StatusNotifierItem"), metodo);
            m << p.value(1).toInt() << p.value(2).toInt();
            bus.asyncCall(m);
        }
    });
    return app.exec();
}

#include "vigia_sni.moc"
