#include "plataforma/Notificador.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString servico = QStringLiteral("org.freedesktop.Notifications");
const QString caminho = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage chamada(const QString &metodo)
{
    return QDBusMessage::createMethodCall(servico, caminho, interface, metodo);
}

// The summary is one line of plain text for every server.
QString umaLinha(const QString &texto)
{
    QString linha = texto;
    for (QChar &c : linha)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return linha.trimmed();
}

QString razaoDe(const QDBusError &erro)
{
    if (erro.type() == QDBusError::ServiceUnknown || erro.type() == QDBusError::NoServer
        || erro.type() == QDBusError::Disconnected)
        return QStringLiteral("Não há servidor de notificações nesta sessão.");
    if (erro.type() == QDBusError::NoReply || erro.type() == QDBusError::Timeout)
        return QStringLiteral("O servidor de notificações não respondeu.");
    return QStringLiteral("O servidor de notificações recusou o aviso.");
}
} // namespace

Notificador::Notificador(QString nomeDoApp, QString entradaDesktop, QObject *parent)
    : QObject(parent),
      m_nomeDoApp(std::move(nomeDoApp)),
      m_entradaDesktop(std::move(entradaDesktop))
{
    QDBusConnection sessao = QDBusConnection::sessionBus();
    if (sessao.isConnected()) {
        sessao.connect(servico, caminho, interface, QStringLiteral("ActionInvoked"), this,
                       SLOT(aoAcionar(uint, QString)));
        sessao.connect(servico, caminho, interface, QStringLiteral("NotificationClosed"), this,
                       SLOT(aoFechar(uint, uint)));
    }
    pedirCapacidades();
}

Notificador::~Notificador() = default;

QString Notificador::corpoSemMarcas(const QString &texto)
{
    // Servers that read markup take a small subset of HTML: escaping the
    // three characters that open tags and entities leaves only text.
    return texto.toHtmlEscaped();
}

void Notificador::pedirCapacidades()
{
    QDBusConnection sessao = QDBusConnection::sessionBus();
    if (!sessao.isConnected()) {
        m_capacidadesConhecidas = true;
        m_presente = false;
        QMetaObject::invokeMethod(
            this, [this] { emit servidorConhecido(false); }, Qt::QueuedConnection);
        return;
    }
    auto *espera = new QDBusPendingCallWatcher(sessao.asyncCall(chamada(QStringLiteral("GetCapabilities"))), this);
    connect(espera, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> resposta = *w;
        m_presente = !resposta.isError();
        m_capacidades = m_presente ? resposta.value() : QStringList();
        if (!m_presente) {
            conhecerServidor();
            return;
        }
        // Then its name; a server without an answer to that is nameless.
        auto *nome = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(chamada(QStringLiteral("GetServerInformation"))), this);
        connect(nome, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<QString, QString, QString, QString> info = *w;
            if (!info.isError())
                m_servidor = info.argumentAt<0>();
            conhecerServidor();
        });
    });
}

void Notificador::conhecerServidor()
{
    m_capacidadesConhecidas = true;
    emit servidorConhecido(m_presente);
    const QList<Notificacao> esperando = std::exchange(m_esperando, {});
    for (const Notificacao &n : esperando)
        enviar(n);
}

QStringList Notificador::acoesPara(const QList<Acao> &acoes, const QString &servidor)
{
    const bool padraoEhBotao = servidor == QLatin1String("Xfce Notify Daemon");
    QString rotuloPadrao;
    for (const Acao &a : acoes)
        if (a.id == QLatin1String("default"))
            rotuloPadrao = umaLinha(a.rotulo);
    QStringList r;
    for (const Acao &a : acoes) {
        const QString rotulo = umaLinha(a.rotulo);
        if (padraoEhBotao && a.id != QLatin1String("default") && !rotuloPadrao.isEmpty() && rotulo == rotuloPadrao)
            continue;
        r << a.id << rotulo;
    }
    return r;
}

void Notificador::mostrar(const Notificacao &n)
{
    if (!m_capacidadesConhecidas) {
        // A newer one for the same key takes the waiting one's place.
        for (Notificacao &esperando : m_esperando)
            if (esperando.chave == n.chave) {
                esperando = n;
                return;
            }
        m_esperando.append(n);
        return;
    }
    enviar(n);
}

void Notificador::enviar(const Notificacao &n)
{
    if (m_emVoo.contains(n.chave)) {
        m_emVoo[n.chave] = n;
        return;
    }
    QDBusConnection sessao = QDBusConnection::sessionBus();
    if (!sessao.isConnected()) {
        emit falhou(n.chave, QStringLiteral("Não há servidor de notificações nesta sessão."));
        return;
    }
    const QStringList acoes =
        m_capacidades.contains(QStringLiteral("actions")) ? acoesPara(n.acoes, m_servidor) : QStringList();
    QVariantMap dicas;
    if (!m_entradaDesktop.isEmpty())
        dicas.insert(QStringLiteral("desktop-entry"), m_entradaDesktop);
    const QString corpo = m_capacidades.contains(QStringLiteral("body-markup")) ? corpoSemMarcas(n.corpo) : n.corpo;

    QDBusMessage pedido = chamada(QStringLiteral("Notify"));
    pedido << m_nomeDoApp << m_idPorChave.value(n.chave, 0u) << n.icone << umaLinha(n.titulo) << corpo << acoes << dicas
           << qint32(n.duracaoMs);
    m_emVoo.insert(n.chave, std::nullopt);
    auto *espera = new QDBusPendingCallWatcher(sessao.asyncCall(pedido), this);
    const QString chave = n.chave;
    connect(espera, &QDBusPendingCallWatcher::finished, this, [this, chave](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> resposta = *w;
        const std::optional<Notificacao> proxima = m_emVoo.take(chave);
        if (resposta.isError())
            emit falhou(chave, razaoDe(resposta.error()));
        else
            m_idPorChave.insert(chave, resposta.value());
        if (proxima)
            enviar(*proxima);
    });
}

void Notificador::fechar(const QString &chave)
{
    const uint id = m_idPorChave.take(chave);
    if (id == 0 || !QDBusConnection::sessionBus().isConnected())
        return;
    QDBusMessage pedido = chamada(QStringLiteral("CloseNotification"));
    pedido << id;
    QDBusConnection::sessionBus().asyncCall(pedido);
}

std::optional<QString> Notificador::chaveDe(uint id) const
{
    for (auto it = m_idPorChave.cbegin(); it != m_idPorChave.cend(); ++it)
        if (it.value() == id)
            return it.key();
    return std::nullopt;
}

void Notificador::aoAcionar(uint id, const QString &acao)
{
    // The signal is broadcast: ids of other apps' notifications are not ours.
    if (const std::optional<QString> chave = chaveDe(id))
        emit acaoEscolhida(*chave, acao);
}

void Notificador::aoFechar(uint id, uint)
{
    if (const std::optional<QString> chave = chaveDe(id)) {
        m_idPorChave.remove(*chave);
        emit fechada(*chave);
    }
}
