#include "quilvo/ui/bandeja/MenuExportado.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QMenu>

QDBusArgument &operator<<(QDBusArgument &a, const ItemDeMenuDbus &i)
{
    a.beginStructure();
    a << i.id << i.propriedades;
    a.beginArray(qMetaTypeId<QDBusVariant>());
    for (const ItemDeMenuDbus &f : i.filhos)
        a << QDBusVariant(QVariant::fromValue(f));
    a.endArray();
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, ItemDeMenuDbus &i)
{
    a.beginStructure();
    a >> i.id >> i.propriedades;
    a.beginArray();
    i.filhos.clear();
    while (!a.atEnd()) {
        QDBusVariant v;
        a >> v;
        i.filhos << qdbus_cast<ItemDeMenuDbus>(v.variant());
    }
    a.endArray();
    a.endStructure();
    return a;
}

QDBusArgument &operator<<(QDBusArgument &a, const PropriedadesDeItemDbus &i)
{
    a.beginStructure();
    a << i.id << i.propriedades;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, PropriedadesDeItemDbus &i)
{
    a.beginStructure();
    a >> i.id >> i.propriedades;
    a.endStructure();
    return a;
}

MenuExportado::MenuExportado(QMenu *menu, QObject *parent) : QObject(parent), m_menu(menu)
{
    static bool tipos = false;
    if (!tipos) {
        tipos = true;
        qDBusRegisterMetaType<ItemDeMenuDbus>();
        qDBusRegisterMetaType<PropriedadesDeItemDbus>();
        qDBusRegisterMetaType<QList<PropriedadesDeItemDbus>>();
    }
    // A changed label ("Parar servidor" / "Iniciar servidor") or state.
    for (QAction *a : menu->actions())
        connect(a, &QAction::changed, this, [this] { emit LayoutUpdated(++m_revisao, 0); });
}

bool MenuExportado::exportar()
{
    return QDBusConnection::sessionBus().registerObject(QString::fromLatin1(caminho), this,
                                                       QDBusConnection::ExportAllSlots
                                                           | QDBusConnection::ExportScriptableSignals
                                                           | QDBusConnection::ExportAllProperties);
}

QVariantMap MenuExportado::propriedadesDe(int id) const
{
    QVariantMap p;
    if (!m_menu || id <= 0 || id > m_menu->actions().size())
        return p;
    QAction *a = m_menu->actions().at(id - 1);
    if (a->isSeparator()) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return p;
    }
    p.insert(QStringLiteral("label"), a->text());
    p.insert(QStringLiteral("enabled"), a->isEnabled());
    p.insert(QStringLiteral("visible"), a->isVisible());
    return p;
}

ItemDeMenuDbus MenuExportado::raiz() const
{
    ItemDeMenuDbus r;
    r.propriedades.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    if (!m_menu)
        return r;
    for (int i = 1; i <= m_menu->actions().size(); ++i)
        r.filhos << ItemDeMenuDbus{i, propriedadesDe(i), {}};
    return r;
}

uint MenuExportado::GetLayout(int pai, int, const QStringList &, ItemDeMenuDbus &layout)
{
    layout = pai == 0 ? raiz() : ItemDeMenuDbus{pai, propriedadesDe(pai), {}};
    return m_revisao;
}

QList<PropriedadesDeItemDbus> MenuExportado::GetGroupProperties(const QList<int> &ids, const QStringList &)
{
    QList<PropriedadesDeItemDbus> r;
    for (int id : ids)
        r << PropriedadesDeItemDbus{id, id == 0 ? raiz().propriedades : propriedadesDe(id)};
    return r;
}

QDBusVariant MenuExportado::GetProperty(int id, const QString &nome)
{
    return QDBusVariant(propriedadesDe(id).value(nome));
}

void MenuExportado::Event(int id, const QString &evento, const QDBusVariant &, uint)
{
    if (id == 0 && evento == QLatin1String("opened")) {
        emit aberto();
        return;
    }
    if (evento != QLatin1String("clicked") || !m_menu || id <= 0 || id > m_menu->actions().size())
        return;
    QAction *a = m_menu->actions().at(id - 1);
    if (a->isEnabled() && !a->isSeparator())
        a->trigger();
}

bool MenuExportado::AboutToShow(int) { return false; }
