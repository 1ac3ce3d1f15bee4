#pragma once
// Quilvo's tray menu exported over D-Bus (com.canonical.dbusmenu), for the
// hosts that show a StatusNotifierItem only with a menu of its own (GNOME
// Shell's AppIndicator extension). The items mirror a QMenu's actions (label,
// enabled, separators) and a click on one triggers its action. The host
// opening the menu is reported too: that extension opens it on a single
// primary click, which for Quilvo must open the panel instead.
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QMenu;

struct ItemDeMenuDbus {
    int id = 0;
    QVariantMap propriedades;
    QList<ItemDeMenuDbus> filhos;
};
Q_DECLARE_METATYPE(ItemDeMenuDbus)
QDBusArgument &operator<<(QDBusArgument &a, const ItemDeMenuDbus &i);
const QDBusArgument &operator>>(const QDBusArgument &a, ItemDeMenuDbus &i);

struct PropriedadesDeItemDbus {
    int id = 0;
    QVariantMap propriedades;
};
Q_DECLARE_METATYPE(PropriedadesDeItemDbus)
QDBusArgument &operator<<(QDBusArgument &a, const PropriedadesDeItemDbus &i);
const QDBusArgument &operator>>(const QDBusArgument &a, PropriedadesDeItemDbus &i);

class MenuExportado : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ versao)
    Q_PROPERTY(QString TextDirection READ direcao)
    Q_PROPERTY(QString Status READ situacao)
    Q_PROPERTY(QStringList IconThemePath READ caminhos)

public:
    static constexpr const char *caminho = "/MenuBar";

    MenuExportado(QMenu *menu, QObject *parent = nullptr);
    // Exports the object at `caminho` on the session bus.
    bool exportar();

    uint versao() const { return 3; }
    QString direcao() const { return QStringLiteral("ltr"); }
    QString situacao() const { return QStringLiteral("normal"); }
    QStringList caminhos() const { return {}; }

public slots:
    uint GetLayout(int pai, int profundidade, const QStringList &nomes, ItemDeMenuDbus &layout);
    QList<PropriedadesDeItemDbus> GetGroupProperties(const QList<int> &ids, const QStringList &nomes);
    QDBusVariant GetProperty(int id, const QString &nome);
    void Event(int id, const QString &evento, const QDBusVariant &dados, uint quando);
    bool AboutToShow(int id);

signals:
    // The host opened the menu (its root).
    void aberto();

    Q_SCRIPTABLE void LayoutUpdated(uint revisao, int pai);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint quando);

private:
    ItemDeMenuDbus raiz() const;
    QVariantMap propriedadesDe(int id) const;

    QPointer<QMenu> m_menu;
    uint m_revisao = 1;
};
