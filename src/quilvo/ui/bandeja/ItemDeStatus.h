#pragma once
// Quilvo's StatusNotifierItem, spoken over D-Bus by ourselves so the click
// positions the tray host sends reach us (Activate(x, y), ContextMenu(x, y);
// Qt's own tray icon drops them). Without an exported menu hosts send
// Activate on a primary click and ContextMenu(x, y) on a secondary one, which
// the owner answers with its own menu at that point; a host that shows items
// only with a menu (GNOME's AppIndicator extension) gets one (`definirMenu`).
// The picture is a pixmap the owner draws for the bar's appearance; where the
// host recolours symbolic icons for its bar (Plasma, GNOME) the owner may name
// one from an icon theme instead (`definirIconeDoTema`), the pixmaps staying
// as the fallback, and give what goes over it (the activity light) as the
// overlay.
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

struct PixmapSni {
    int largura = 0;
    int altura = 0;
    QByteArray argb; // ARGB32, network byte order
};
Q_DECLARE_METATYPE(PixmapSni)
QDBusArgument &operator<<(QDBusArgument &a, const PixmapSni &p);
const QDBusArgument &operator>>(const QDBusArgument &a, PixmapSni &p);

struct DicaSni {
    QString icone;
    QList<PixmapSni> pixmaps;
    QString titulo;
    QString texto;
};
Q_DECLARE_METATYPE(DicaSni)
QDBusArgument &operator<<(QDBusArgument &a, const DicaSni &d);
const QDBusArgument &operator>>(const QDBusArgument &a, DicaSni &d);

class ItemDeStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ categoria)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ titulo)
    Q_PROPERTY(QString Status READ situacao)
    Q_PROPERTY(int WindowId READ idDaJanela)
    Q_PROPERTY(QString IconThemePath READ pastaDoTema)
    Q_PROPERTY(QString IconName READ nomeDoIcone)
    Q_PROPERTY(QList<PixmapSni> IconPixmap READ pixmaps)
    Q_PROPERTY(QString OverlayIconName READ vazio)
    Q_PROPERTY(QList<PixmapSni> OverlayIconPixmap READ sobreposicao)
    Q_PROPERTY(QString AttentionIconName READ vazio)
    Q_PROPERTY(QList<PixmapSni> AttentionIconPixmap READ nenhum)
    Q_PROPERTY(QString AttentionMovieName READ vazio)
    Q_PROPERTY(DicaSni ToolTip READ dica)
    Q_PROPERTY(bool ItemIsMenu READ ehMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit ItemDeStatus(const QString &titulo, QObject *parent = nullptr);
    ~ItemDeStatus() override;

    // Whether a StatusNotifierWatcher with a registered host is on the
    // session bus (else the caller falls back to the XEmbed tray).
    static bool hostDisponivel();

    // Exports the item and registers it with the watcher (again whenever the
    // watcher comes back). False when the session bus refuses.
    bool registrar();
    bool registrado() const { return m_registrado; }
    QString servico() const { return m_servico; }

    // The pictures at the sizes the hosts ask for (22 and 44 pixels, say).
    void definirImagens(const QList<QImage> &imagens);
    // An icon of the icon theme the host draws (and recolours) instead of
    // the pixmaps, found under `pasta` when it is not installed; empty
    // names none.
    void definirIconeDoTema(const QString &nome, const QString &pasta);
    // What the host draws over the icon's lower right corner; none is empty.
    void definirSobreposicao(const QList<QImage> &imagens);
    // How many NewIcon signals were sent (benchmarks).
    qint64 novosIcones() const { return m_novosIcones; }

    QString categoria() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("quilvo"); }
    QString titulo() const { return m_titulo; }
    QString situacao() const { return QStringLiteral("Active"); }
    int idDaJanela() const { return 0; }
    QString vazio() const { return {}; }
    QList<PixmapSni> pixmaps() const { return m_pixmaps; }
    QString nomeDoIcone() const { return m_nomeDoIcone; }
    QString pastaDoTema() const { return m_pastaDoTema; }
    QList<PixmapSni> sobreposicao() const { return m_sobreposicao; }
    QList<PixmapSni> nenhum() const { return {}; }
    DicaSni dica() const { return {QString(), {}, m_titulo, QString()}; }
    bool ehMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(m_menu); }
    // The exported menu's object path, for hosts that need one (before
    // `registrar`); without it the item says it has none.
    void definirMenu(const QString &caminho) { m_menu = caminho; }

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString &orientacao);

signals:
    // A primary click at (x, y) in screen coordinates.
    void ativado(const QPoint &onde);
    // A secondary click: the owner shows its menu there.
    void menuPedido(const QPoint &onde);
    void registradoChanged();

    // D-Bus signals of the item.
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString &status);

private:
    void registrarNoVigia();

    QString m_titulo;
    QString m_servico;
    QString m_menu = QStringLiteral("/NO_DBUSMENU");
    QList<PixmapSni> m_pixmaps;
    QList<PixmapSni> m_sobreposicao;
    QString m_nomeDoIcone;
    QString m_pastaDoTema;
    bool m_exportado = false;
    bool m_registrado = false;
    qint64 m_novosIcones = 0;
};
