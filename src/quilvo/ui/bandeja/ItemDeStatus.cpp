#include "quilvo/ui/bandeja/ItemDeStatus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QtEndian>

namespace {
const QString vigia = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString caminhoDoVigia = QStringLiteral("/StatusNotifierWatcher");
const QString caminhoDoItem = QStringLiteral("/StatusNotifierItem");

void registrarTipos()
{
    static bool feito = false;
    if (feito)
        return;
    feito = true;
    qDBusRegisterMetaType<PixmapSni>();
    qDBusRegisterMetaType<QList<PixmapSni>>();
    qDBusRegisterMetaType<DicaSni>();
}

PixmapSni paraSni(const QImage &origem)
{
    const QImage im = origem.convertToFormat(QImage::Format_ARGB32);
    PixmapSni p;
    p.largura = im.width();
    p.altura = im.height();
    p.argb.resize(qsizetype(im.width()) * im.height() * 4);
    auto *saida = reinterpret_cast<quint32 *>(p.argb.data());
    for (int y = 0; y < im.height(); ++y) {
        const auto *linha = reinterpret_cast<const quint32 *>(im.constScanLine(y));
        for (int x = 0; x < im.width(); ++x)
            *saida++ = qToBigEndian(linha[x]);
    }
    return p;
}

// Hosts that know no position send 0, 0.
QPoint ponto(int x, int y) { return x == 0 && y == 0 ? QPoint() : QPoint(x, y); }
} // namespace

QDBusArgument &operator<<(QDBusArgument &a, const PixmapSni &p)
{
    a.beginStructure();
    a << p.largura << p.altura << p.argb;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, PixmapSni &p)
{
    a.beginStructure();
    a >> p.largura >> p.altura >> p.argb;
    a.endStructure();
    return a;
}

QDBusArgument &operator<<(QDBusArgument &a, const DicaSni &d)
{
    a.beginStructure();
    a << d.icone << d.pixmaps << d.titulo << d.texto;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, DicaSni &d)
{
    a.beginStructure();
    a >> d.icone >> d.pixmaps >> d.titulo >> d.texto;
    a.endStructure();
    return a;
}

ItemDeStatus::ItemDeStatus(const QString &titulo, QObject *parent) : QObject(parent), m_titulo(titulo)
{
    registrarTipos();
    static int contador = 0;
    m_servico = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++contador);
}

ItemDeStatus::~ItemDeStatus()
{
    if (!m_exportado)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(caminhoDoItem);
    bus.unregisterService(m_servico);
}

bool ItemDeStatus::hostDisponivel()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(vigia))
        return false;
    QDBusInterface v(vigia, caminhoDoVigia, vigia, bus);
    return v.property("IsStatusNotifierHostRegistered").toBool();
}

bool ItemDeStatus::registrar()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_exportado) {
        if (!bus.registerObject(caminhoDoItem, this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportScriptableSignals
                                    | QDBusConnection::ExportAllProperties)
            || !bus.registerService(m_servico))
            return false;
        m_exportado = true;
        // A host restarting (a panel crash, a shell reload) brings the
        // watcher back empty: register again.
        auto *observador = new QDBusServiceWatcher(vigia, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(observador, &QDBusServiceWatcher::serviceRegistered, this, &ItemDeStatus::registrarNoVigia);
    }
    registrarNoVigia();
    return m_registrado;
}

void ItemDeStatus::registrarNoVigia()
{
    QDBusMessage m = QDBusMessage::createMethodCall(vigia, caminhoDoVigia, vigia,
                                                    QStringLiteral("RegisterStatusNotifierItem"));
    m << m_servico;
    const QDBusMessage r = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
    const bool antes = m_registrado;
    m_registrado = r.type() == QDBusMessage::ReplyMessage;
    if (antes != m_registrado)
        emit registradoChanged();
}

namespace {
// Replaces `atuais` with `imagens`; false when they were the same already.
bool trocar(QList<PixmapSni> &atuais, const QList<QImage> &imagens)
{
    QList<PixmapSni> novas;
    novas.reserve(imagens.size());
    for (const QImage &i : imagens)
        novas << paraSni(i);
    bool iguais = novas.size() == atuais.size();
    for (qsizetype i = 0; iguais && i < novas.size(); ++i)
        iguais = novas[i].argb == atuais[i].argb;
    if (iguais)
        return false;
    atuais = novas;
    return true;
}
} // namespace

void ItemDeStatus::definirImagens(const QList<QImage> &imagens)
{
    if (!trocar(m_pixmaps, imagens))
        return;
    ++m_novosIcones;
    emit NewIcon();
}

void ItemDeStatus::definirIconeDoTema(const QString &nome, const QString &pasta)
{
    if (nome == m_nomeDoIcone && pasta == m_pastaDoTema)
        return;
    m_nomeDoIcone = nome;
    m_pastaDoTema = pasta;
    ++m_novosIcones;
    emit NewIcon();
}

void ItemDeStatus::definirSobreposicao(const QList<QImage> &imagens)
{
    if (!trocar(m_sobreposicao, imagens))
        return;
    ++m_novosIcones;
    emit NewOverlayIcon();
}

void ItemDeStatus::Activate(int x, int y) { emit ativado(ponto(x, y)); }

// The middle click does what the primary one does.
void ItemDeStatus::SecondaryActivate(int x, int y) { emit ativado(ponto(x, y)); }

void ItemDeStatus::ContextMenu(int x, int y) { emit menuPedido(ponto(x, y)); }

void ItemDeStatus::Scroll(int, const QString &) {}
