#include "ServidorDeNotificacoes.h"

#include <QDBusMessage>

const QString ServidorDeNotificacoes::nomeDoServico = QStringLiteral("org.freedesktop.Notifications");
const QString ServidorDeNotificacoes::caminhoDoServico = QStringLiteral("/org/freedesktop/Notifications");

ServidorDeNotificacoes::ServidorDeNotificacoes(QStringList capacidades)
    : m_capacidades(std::move(capacidades)),
      m_conexao(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("servidor")))
{
    m_conexao.registerObject(caminhoDoServico, this, QDBusConnection::ExportAllSlots);
    m_registrado = m_conexao.registerService(nomeDoServico);
}

ServidorDeNotificacoes::~ServidorDeNotificacoes()
{
    m_conexao.unregisterService(nomeDoServico);
    QDBusConnection::disconnectFromBus(QStringLiteral("servidor"));
}

void ServidorDeNotificacoes::emitir(const QString &sinal, const QVariantList &argumentos)
{
    QDBusMessage m = QDBusMessage::createSignal(caminhoDoServico, nomeDoServico, sinal);
    m.setArguments(argumentos);
    m_conexao.send(m);
}

uint ServidorDeNotificacoes::Notify(const QString &, uint substitui, const QString &, const QString &titulo,
                                    const QString &corpo, const QStringList &acoes, const QVariantMap &dicas, int)
{
    const uint id = substitui ? substitui : ++m_ultimo;
    recebidas.append({substitui, titulo, corpo, acoes, dicas, id});
    return id;
}
