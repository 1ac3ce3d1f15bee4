#include "plataforma/NomeLocal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QSysInfo>

namespace NomeLocal {

namespace {
// One answer per few seconds: a D-Bus round trip per paint would show.
constexpr int validadeMs = 5000;
constexpr int esperaMs = 300;
} // namespace

std::optional<QString> deNomeDoHost(const QString &host)
{
    const QString primeiro = host.trimmed().section(QLatin1Char('.'), 0, 0);
    if (primeiro.isEmpty())
        return std::nullopt;
    return primeiro + QStringLiteral(".local");
}

std::optional<QString> nomeDoAvahi()
{
    static std::optional<QString> lembrado;
    static QDeadlineTimer validade(0);
    if (!validade.hasExpired())
        return lembrado;
    validade.setRemainingTime(validadeMs);
    lembrado.reset();

    QDBusConnection sistema = QDBusConnection::systemBus();
    if (!sistema.isConnected())
        return lembrado;
    const QString servico = QStringLiteral("org.freedesktop.Avahi");
    // Only a running daemon is asked: a call would otherwise try to start it.
    if (!sistema.interface() || !sistema.interface()->isServiceRegistered(servico).value())
        return lembrado;
    const QDBusMessage pedido = QDBusMessage::createMethodCall(
        servico, QStringLiteral("/"), QStringLiteral("org.freedesktop.Avahi.Server"), QStringLiteral("GetHostName"));
    const QDBusMessage resposta = sistema.call(pedido, QDBus::Block, esperaMs);
    if (resposta.type() == QDBusMessage::ReplyMessage && !resposta.arguments().isEmpty()) {
        const QString nome = resposta.arguments().constFirst().toString().trimmed();
        if (!nome.isEmpty())
            lembrado = nome;
    }
    return lembrado;
}

std::optional<QString> nome()
{
    if (const std::optional<QString> avahi = nomeDoAvahi())
        return deNomeDoHost(*avahi);
    return deNomeDoHost(QSysInfo::machineHostName());
}

} // namespace NomeLocal
