#pragma once
// The scope elements a new token may be given, as a checkable list model:
// "Produtoras" (every producer, active or not), "Núcleos" (every núcleo) and
// "Projetos" (those not archived), each title present only when its list is
// not empty, in the scope's order. The check state of a row is the
// selection of an AcoesDasPessoas, read and written through bindingPara.
#include "core/rede/Modelos.h"

#include <QAbstractListModel>
#include <QPointer>

class AppState;
class AcoesDasPessoas;

class ModeloPessoas : public QAbstractListModel {
    Q_OBJECT
public:
    struct Linha {
        bool titulo = false;
        QString texto;
        QString chave; // "produtora:<id>", ...; empty for titles
    };
    enum Papel { TituloRole = Qt::UserRole + 1, ChaveRole };

    ModeloPessoas(AppState *estado, AcoesDasPessoas *emissao, QObject *pai = nullptr);

    int rowCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &indice, const QVariant &valor, int papel = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;

    const QList<Linha> &linhas() const { return linhas_; }
    static QList<Linha> montar(const EscopoDisponivel &e);

private:
    void remontar();
    QPointer<AppState> estado_;
    QPointer<AcoesDasPessoas> emissao_;
    QList<Linha> linhas_;
};
