/*
 * Exposes AppState's scope as a flat checkable list whose check states are held by an
 * AcoesDasPessoas. Rows are rebuilt with a model reset on each escopoChanged. A change of
 * selection only re-emits dataChanged for the check role over all rows. Each element row's key
 * carries a kind prefix and the element's id, and that key is what check-state reads and writes
 * use.
 */
#include "core/admin/ModeloPessoas.h"

#include "core/supervisao/AppState.h"
#include "core/admin/AcoesDasPessoas.h"

ModeloPessoas::ModeloPessoas(AppState *estado, AcoesDasPessoas *emissao, QObject *pai)
    : QAbstractListModel(pai),
      estado_(estado),
      emissao_(emissao)
{
    connect(estado, &AppState::escopoChanged, this, &ModeloPessoas::remontar);
    // A selection change refreshes only CheckStateRole on every row, without a reset; the empty
    // guard avoids index(-1).
    connect(emissao, &AcoesDasPessoas::itensSelecionadosChanged, this, [this] {
        if (!linhas_.isEmpty())
            emit dataChanged(index(0), index(int(linhas_.size()) - 1), {Qt::CheckStateRole});
    });
    remontar();
}

QList<ModeloPessoas::Linha> ModeloPessoas::montar(const EscopoDisponivel &e)
{
    QList<Linha> r;
    if (!e.produtoras.isEmpty()) {
        r << Linha{true, QStringLiteral("Produtoras"), {}};
        // Producers are listed as given: repeated ids and inactive entries all appear.
        for (const ProdutoraOuNucleo &p : e.produtoras)
            r << Linha{false, p.nome, QStringLiteral("produtora:") + p.id};
    }
    if (!e.nucleos.isEmpty()) {
        r << Linha{true, QString::fromUtf8("Núcleos"), {}};
        for (const ProdutoraOuNucleo &n : e.nucleos)
            r << Linha{false, n.nome, QStringLiteral("nucleo:") + n.id};
    }
    // Projects are collected first so that the "Projetos" title appears only when at least one
    // project is not archived.
    QList<Linha> projetos;
    for (const ProjetoResumo &p : e.projetos)
        if (!p.arquivado)
            projetos << Linha{false, p.nome, QStringLiteral("projeto:") + p.id};
    if (!projetos.isEmpty()) {
        r << Linha{true, QStringLiteral("Projetos"), {}};
        // Example: producers [A], no núcleos, projects [p1 archived, p2] give rows "Produtoras",
        // A, "Projetos", p2.
        r << projetos;
    }
    return r;
}

void ModeloPessoas::remontar()
{
    beginResetModel();
    // With AppState gone or no scope, the list becomes empty.
    linhas_ = estado_ && estado_->escopo() ? montar(*estado_->escopo()) : QList<Linha>{};
    endResetModel();
}

int ModeloPessoas::rowCount(const QModelIndex &pai) const { return pai.isValid() ? 0 : int(linhas_.size()); }

QVariant ModeloPessoas::data(const QModelIndex &indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= linhas_.size())
        return {};
    const Linha &l = linhas_.at(indice.row());
    switch (papel) {
    case Qt::DisplayRole: return l.texto;
    case TituloRole: return l.titulo;
    case ChaveRole: return l.chave;
    case Qt::CheckStateRole:
        // Title rows report no check state, so views show no box for them.
        if (l.titulo || !emissao_)
            return {};
        return emissao_->selecionado(l.chave) ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

bool ModeloPessoas::setData(const QModelIndex &indice, const QVariant &valor, int papel)
{
    // Only check-state writes on element rows are accepted; any other role, an invalid row or a
    // missing AcoesDasPessoas returns false.
    if (papel != Qt::CheckStateRole || !indice.isValid() || indice.row() >= linhas_.size() || !emissao_)
        return false;
    const Linha &l = linhas_.at(indice.row());
    if (l.titulo)
        return false;
    // Emits no dataChanged itself; the box's refresh relies on the itensSelecionadosChanged
    // connection made in the constructor.
    emissao_->bindingPara(l.chave).escrever(valor.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags ModeloPessoas::flags(const QModelIndex &indice) const
{
    if (!indice.isValid() || indice.row() >= linhas_.size())
        return Qt::NoItemFlags;
    // Titles stay enabled but not checkable.
    if (linhas_.at(indice.row()).titulo)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}
