/*
 * Works out which desktop draws the bar from XDG_CURRENT_DESKTOP, reads that bar's colour and
 * keeps it current. The constructor picks the source and, for XFCE, sets a provisional colour. It
 * then reads once through reler and starts watching: Plasma's config files and bus notification,
 * or xfconf's PropertyChanged signal. Readings after construction go through definirFundo, which
 * emits mudou only when the colour really differs. XFCE is asked over D-Bus asynchronously, and
 * m_leituraXfce numbers each reading so only the latest one applies its answers.
 */
#include "quilvo/ui/bandeja/AparenciaDaBarra.h"

#include "ondrel/Contraste.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPalette>
#include <QStandardPaths>
#include <QTextStream>

#include <functional>
#include <memory>

namespace {

// This name serves both as the bus service and as the interface of the xfconf calls and signal.
const QString xfconf = QStringLiteral("org.xfce.Xfconf");

// One value of a KDE-style INI file ("[Grupo]" / "Chave=valor").
QString valorIni(const QString &arquivo, const QString &grupo, const QString &chave)
{
    // An unreadable or missing file reads as an empty value, which callers treat as absent.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool dentro = false;
    const QString cabecalho = QLatin1Char('[') + grupo + QLatin1Char(']');
    while (!in.atEnd()) {
        const QString l = in.readLine().trimmed();
        if (l.startsWith(QLatin1Char('['))) {
            // Any header line switches groups, so keys are looked up only between the matching
            // header and the next one.
            dentro = l == cabecalho;
            continue;
        }
        // The key must be followed directly by '=': for "BackgroundNormal=10,20,30" this returns
        // "10,20,30". A key named as a prefix of a longer one does not match it.
        if (dentro && l.startsWith(chave + QLatin1Char('=')))
            return l.mid(chave.size() + 1).trimmed();
    }
    return {};
}

QColor corKde(const QString &texto)
{
    const QStringList p = texto.split(QLatin1Char(','));
    // Fewer than three fields gives an invalid colour, which callers check with isValid.
    if (p.size() < 3)
        return {};
    // A fourth field is ignored. Non-numeric fields read as 0, and values outside 0..255 leave the
    // QColor invalid.
    return QColor(p[0].trimmed().toInt(), p[1].trimmed().toInt(), p[2].trimmed().toInt());
}

// One xfconf call, answered later on the main thread; nothing waits for it.
QDBusPendingCall xfconfPedir(const QString &metodo, const QString &canal, const QString &propriedade)
{
    QDBusMessage m = QDBusMessage::createMethodCall(xfconf, QStringLiteral("/org/xfce/Xfconf"), xfconf, metodo);
    m << canal << propriedade;
    // Two-second timeout: an unanswered call ends as an error reply, which the readers in lerXfce
    // skip.
    return QDBusConnection::sessionBus().asyncCall(m, 2000);
}

QVariant semEnvelope(QVariant v)
{
    // Unwraps one level of QDBusVariant; any other value passes through as is.
    if (v.canConvert<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

// xfconf arrays arrive as a D-Bus array of variants.
QList<double> numeros(const QVariant &v)
{
    QList<double> r;
    // Replies over D-Bus arrive as QDBusArgument. A plain QVariantList is read too, and anything
    // else gives an empty list.
    if (v.canConvert<QDBusArgument>()) {
        const QDBusArgument a = v.value<QDBusArgument>();
        a.beginArray();
        while (!a.atEnd()) {
            QDBusVariant item;
            a >> item;
            r << item.variant().toDouble();
        }
        a.endArray();
        return r;
    }
    for (const QVariant &i : v.toList())
        r << i.toDouble();
    return r;
}

} // namespace

AparenciaDaBarra::AparenciaDaBarra(QObject *parent)
    : QObject(parent),
      m_fonte(fonteDoAmbiente(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))),
      m_paletaInicial(QGuiApplication::palette().color(QPalette::Window))
{
    // Set directly, without mudou, since nothing can be connected yet. It stays until the first
    // xfconf answers arrive.
    if (m_fonte == Fonte::xfce)
        m_fundo = fundoDoXfce(0, {}, true, {});
    // Read before the watchers start, so the first colour does not depend on a change being
    // reported.
    reler();
    if (m_fonte == Fonte::plasma)
        vigiarPlasma();
    else if (m_fonte == Fonte::xfce)
        vigiarXfce();
}

AparenciaDaBarra::Fonte AparenciaDaBarra::fonteDoAmbiente(const QString &desktop)
{
    // Matching is case-insensitive on colon-separated parts. KDE is tested first, so a value
    // naming both KDE and XFCE gives plasma. An empty variable gives paleta.
    const QStringList partes = desktop.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (partes.contains(QLatin1String("KDE")))
        return Fonte::plasma;
    if (partes.contains(QLatin1String("XFCE")))
        return Fonte::xfce;
    // Ubuntu's session names itself "ubuntu:GNOME".
    if (partes.contains(QLatin1String("GNOME")))
        return Fonte::gnome;
    return Fonte::paleta;
}

QColor AparenciaDaBarra::tracoPara(const QColor &fundo)
{
    const QColor branco(Qt::white), preto(Qt::black);
    // On equal contrast, white wins.
    return Contraste::razao(branco, fundo) >= Contraste::razao(preto, fundo) ? branco : preto;
}

QColor AparenciaDaBarra::fundoDoPlasma(const QString &configuracao, const QStringList &dados)
{
    // A Plasma theme with colours of its own (Breeze Dark, Breeze Light)
    // paints the panel with them; the default one follows the colour scheme.
    QString tema =
        valorIni(configuracao + QStringLiteral("/plasmarc"), QStringLiteral("Theme"), QStringLiteral("name"));
    if (tema.isEmpty())
        tema = QStringLiteral("default");
    // Data folders are tried in the given order. A theme file without a usable value falls through
    // to the next folder and then to kdeglobals.
    for (const QString &d : dados) {
        const QString cores = d + QStringLiteral("/plasma/desktoptheme/") + tema + QStringLiteral("/colors");
        if (QFile::exists(cores)) {
            const QColor c =
                corKde(valorIni(cores, QStringLiteral("Colors:Window"), QStringLiteral("BackgroundNormal")));
            if (c.isValid())
                return c;
        }
    }
    const QColor c = corKde(valorIni(configuracao + QStringLiteral("/kdeglobals"), QStringLiteral("Colors:Window"),
                                     QStringLiteral("BackgroundNormal")));
    // Without a scheme written yet, Plasma's default is Breeze (light).
    return c.isValid() ? c : QColor(239, 240, 241);
}

QColor AparenciaDaBarra::fundoDoXfce(int estilo, const QList<double> &rgba, bool modoEscuro, const QString &temaGtk)
{
    // Only style 1 with at least three components is a solid colour, and its alpha is ignored.
    // Every other style follows dark mode or the theme name.
    if (estilo == 1 && rgba.size() >= 3)
        return QColor::fromRgbF(float(rgba[0]), float(rgba[1]), float(rgba[2]));
    // Matches the name case-insensitively, so "Adwaita-Dark" counts as dark.
    if (modoEscuro || temaGtk.contains(QLatin1String("dark"), Qt::CaseInsensitive))
        return QColor(0x30, 0x30, 0x30);
    return QColor(0xf6, 0xf5, 0xf4);
}

void AparenciaDaBarra::reler()
{
    QColor novo;
    switch (m_fonte) {
    case Fonte::gnome: novo = QColor(0, 0, 0); break;
    case Fonte::plasma:
        novo = fundoDoPlasma(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
        break;
    case Fonte::xfce:
        // XFCE answers later: lerXfce itself calls definirFundo when both replies are in.
        lerXfce();
        return;
    // The palette captured at construction, so rereading never changes this colour.
    case Fonte::paleta: novo = m_paletaInicial; break;
    }
    definirFundo(novo);
}

void AparenciaDaBarra::definirFundo(const QColor &novo)
{
    // Repeated readings of the same colour emit nothing, so watchers may reread freely.
    if (novo == m_fundo)
        return;
    m_fundo = novo;
    emit mudou();
}

void AparenciaDaBarra::lerXfce()
{
    // Two questions at once: everything under "/panels" and the GTK theme.
    // A later reading supersedes one still on its way.
    const int leitura = ++m_leituraXfce;
    auto paineis = std::make_shared<QVariantMap>();
    auto temaGtk = std::make_shared<QString>();
    // Counts the two replies; concluir acts only on the second one.
    auto faltam = std::make_shared<int>(2);
    auto concluir = [this, leitura, paineis, temaGtk, faltam] {
        // The decrement comes first, so a stale reading still counts its replies but applies
        // nothing.
        if (--*faltam > 0 || leitura != m_leituraXfce)
            return;
        // The first panel's background (the one holding the tray, as a rule).
        QString painel = QStringLiteral("panel-1");
        // With /panels holding ids 2 and 1 this picks "panel-2". With no ids it falls back to
        // "panel-1".
        const QList<double> ids = numeros(semEnvelope(paineis->value(QStringLiteral("/panels"))));
        if (!ids.isEmpty())
            painel = QStringLiteral("panel-%1").arg(int(ids.first()));
        const QString base = QStringLiteral("/panels/") + painel;
        // A missing key gives an invalid QVariant: style 0, no rgba, no dark mode, so the GTK
        // theme decides.
        const auto valor = [&](const QString &chave) { return semEnvelope(paineis->value(chave)); };
        definirFundo(fundoDoXfce(valor(base + QStringLiteral("/background-style")).toInt(),
                                 numeros(valor(base + QStringLiteral("/background-rgba"))),
                                 valor(QStringLiteral("/panels/dark-mode")).toBool(), *temaGtk));
    };
    auto esperar = [this](const QDBusPendingCall &chamada, std::function<void(const QDBusMessage &)> fim) {
        // Parented to this object and deleted later once it finishes, so an unanswered watcher
        // dies with the object.
        auto *vigia = new QDBusPendingCallWatcher(chamada, this);
        connect(vigia, &QDBusPendingCallWatcher::finished, this, [vigia, fim = std::move(fim)] {
            vigia->deleteLater();
            fim(vigia->reply());
        });
    };
    esperar(xfconfPedir(QStringLiteral("GetAllProperties"), QStringLiteral("xfce4-panel"), QStringLiteral("/panels")),
            [paineis, concluir](const QDBusMessage &r) {
                // An error reply leaves the value empty but still calls concluir, so the other
                // reply is not lost.
                if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty())
                    *paineis = qdbus_cast<QVariantMap>(r.arguments().first());
                concluir();
            });
    esperar(xfconfPedir(QStringLiteral("GetProperty"), QStringLiteral("xsettings"), QStringLiteral("/Net/ThemeName")),
            [temaGtk, concluir](const QDBusMessage &r) {
                if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty())
                    *temaGtk = semEnvelope(r.arguments().first()).toString();
                concluir();
            });
}

void AparenciaDaBarra::mudouNoXfce(const QString &canal, const QString &propriedade)
{
    // Only panel properties and the GTK theme's name start a new reading; other xfconf changes are
    // ignored.
    if ((canal == QLatin1String("xfce4-panel") && propriedade.startsWith(QLatin1String("/panels")))
        || (canal == QLatin1String("xsettings") && propriedade == QLatin1String("/Net/ThemeName")))
        lerXfce();
}

void AparenciaDaBarra::vigiarPlasma()
{
    // KConfig replaces its files by renaming: watch the folder and the files.
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    m_arquivos = new QFileSystemWatcher(this);
    auto vigiar = [this, pasta] {
        m_arquivos->addPath(pasta);
        for (const char *n : {"kdeglobals", "plasmarc"}) {
            const QString f = pasta + QLatin1Char('/') + QLatin1String(n);
            // Rerun on each change, so a file created or replaced after startup is watched again.
            // The contains check keeps a file from being added twice.
            if (QFile::exists(f) && !m_arquivos->files().contains(f))
                m_arquivos->addPath(f);
        }
    };
    vigiar();
    auto mudanca = [this, vigiar] {
        vigiar();
        // Every file or folder event rereads, and definirFundo drops results that did not change.
        reler();
    };
    connect(m_arquivos, &QFileSystemWatcher::directoryChanged, this, mudanca);
    connect(m_arquivos, &QFileSystemWatcher::fileChanged, this, mudanca);
    // Plasma also announces a new colour scheme on the bus.
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/KGlobalSettings"),
                                          QStringLiteral("org.kde.KGlobalSettings"), QStringLiteral("notifyChange"),
                                          this, SLOT(reler()));
}

void AparenciaDaBarra::vigiarXfce()
{
    // The SLOT string must match mudouNoXfce's signature exactly, or the connection fails at run
    // time.
    QDBusConnection::sessionBus().connect(xfconf, QStringLiteral("/org/xfce/Xfconf"), xfconf,
                                          QStringLiteral("PropertyChanged"), this,
                                          SLOT(mudouNoXfce(QString,QString)));
}
