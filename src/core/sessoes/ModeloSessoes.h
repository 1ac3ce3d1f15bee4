#pragma once
// The sessions of AppState as a list model: all of them, or those of one
// network (a group card of the sessions section), optionally only the first
// N (the overview's card). Follows `AppState::sessoesChanged` with the
// smallest change it can tell (rows inserted, removed or changed), so views
// over 1,000 sessions update without rebuilding.
#include "core/rede/Modelos.h"

#include <QAbstractListModel>
#include <QPointer>
#include <optional>

class AppState;

class ModeloSessoes : public QAbstractListModel {
    Q_OBJECT
public:
    enum Papel {
        IniciaisRole = Qt::UserRole + 1,
        ElementoRole,  // text, or invalid when absent
        ProjetoRole,   // text, or invalid when absent
        RedeRole,      // text, or invalid when absent
        AbreviadoRole, // Sessoes::abreviar of the project
        CorDaRedeRole, // the role name of the network's colour ("verde", ...)
        TemTileRole,   // bool: the chip shows an element tile
        SessaoRole,    // the whole SessaoPresenca
    };

    // `rede`: only sessions whose `rede` equals it exactly (none: every
    // session). `limite`: at most that many rows (negative: no limit).
    explicit ModeloSessoes(AppState *estado, std::optional<QString> rede = std::nullopt, int limite = -1,
                           QObject *parent = nullptr);

    int rowCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const SessaoPresenca &sessao(int linha) const { return linhas_.at(linha); }
    const QList<SessaoPresenca> &sessoes() const { return linhas_; }

    // Puts `novas` in place of the rows (already filtered), with the fewest
    // signals: common head and tail are kept, the middle is changed in place
    // and the rest inserted or removed.
    void substituir(const QList<SessaoPresenca> &novas);

signals:
    // Any change of the rows (after the model signals).
    void mudou();

private:
    QList<SessaoPresenca> filtrar(const QList<SessaoPresenca> &todas) const;
    QPointer<AppState> estado_;
    std::optional<QString> rede_;
    int limite_;
    QList<SessaoPresenca> linhas_;
};
