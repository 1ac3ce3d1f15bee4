#pragma once
// The rows of the projects section as a flat list model: the "Núcleos"
// section (one row per núcleo with its project count), then the projects
// grouped by producer, by núcleo or all together, each group under a title
// row. Rebuilt from the scope, the grouping mode and the archived switch;
// the project whose action runs is only marked (dataChanged), never rebuilt.
#include "core/rede/Modelos.h"

#include <QAbstractListModel>
#include <QHash>
#include <optional>

enum class ModoVisualizacao { produtora = 0, nucleo, projeto };

class ModeloProjetos : public QAbstractListModel {
    Q_OBJECT
public:
    enum class TipoLinha {
        tituloNucleos, // "Núcleos"
        nucleo,        // one núcleo: name, count, "Ativo", "Apagar…"
        tituloGrupo,   // a group's title; a producer's carries "Ativa" and "Apagar…"
        projeto,       // one project row
    };

    struct Linha {
        TipoLinha tipo = TipoLinha::projeto;
        QString texto;      // title, núcleo name or project name
        QString id;         // núcleo, producer (titled group) or project id; empty for plain titles
        bool ativo = false; // núcleo or producer
        int contagem = 0;   // núcleo: its projects, archived included
        std::optional<ProjetoResumo> projeto;
        QString tagProdutora; // producer tag text (empty: none)
        QString tagNucleo;    // núcleo tag text (empty: none)
    };

    enum Papel {
        TipoRole = Qt::UserRole + 1, // int(TipoLinha)
        IdRole,
        AtivoRole,
        ContagemRole, // text: "3 projetos"
        TagProdutoraRole,
        TagNucleoRole,
        ArquivadoRole,
        EmAndamentoRole, // the row's action runs now (row disabled)
    };

    explicit ModeloProjetos(QObject *pai = nullptr);

    void definir(const std::optional<EscopoDisponivel> &escopo, ModoVisualizacao modo, bool mostrarArquivados);
    void setAcaoEmAndamento(const std::optional<QString> &id);

    int rowCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;

    const Linha &linha(int i) const { return linhas_.at(i); }
    const QList<Linha> &linhas() const { return linhas_; }
    bool emAndamento(int i) const;

    // The rows for a scope, without a model (tests, benchmarks).
    static QList<Linha> montar(const EscopoDisponivel &escopo, ModoVisualizacao modo, bool mostrarArquivados);
    // The visible projects of a list, in order.
    static QList<ProjetoResumo> filtrar(const QList<ProjetoResumo> &projetos, bool mostrarArquivados);
    // "1 projeto", "0 projetos", "2 projetos".
    static QString textoContagem(int n);
    // Producers or núcleos without repeated identifiers (first entry wins).
    static QList<ProdutoraOuNucleo> unicos(const QList<ProdutoraOuNucleo> &lista);
    static QString rotulo(ModoVisualizacao m);
    static const QList<ModoVisualizacao> &modos();

private:
    QList<Linha> linhas_;
    std::optional<QString> emAndamento_;
};
