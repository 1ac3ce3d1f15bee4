/*
 * Turns an EscopoDisponivel into flat rows with the static montar, which needs no model instance;
 * definir wraps it in a model reset. The running action's id is held apart from the rows, in
 * emAndamento_, and survives resets: a rebuilt projeto row with that id is still disabled.
 * setAcaoEmAndamento only emits dataChanged for EmAndamentoRole on matching rows. flags gives
 * those rows no flags, and every other valid row is only enabled.
 */
#include "core/admin/ModeloProjetos.h"

#include <QSet>

namespace {

// Name by identifier; a repeated identifier keeps its first entry.
QHash<QString, QString> nomes(const QList<ProdutoraOuNucleo> &lista)
{
    // Example: entries (x,"A") then (x,"B") map x to "A".
    QHash<QString, QString> m;
    m.reserve(lista.size());
    for (const ProdutoraOuNucleo &x : lista)
        if (!m.contains(x.id))
            m.insert(x.id, x.nome);
    return m;
}

ModeloProjetos::Linha linhaDe(ModeloProjetos::TipoLinha tipo, const QString &texto, const QString &id = {},
                              bool ativo = false)
{
    ModeloProjetos::Linha l;
    l.tipo = tipo;
    l.texto = texto;
    l.id = id;
    l.ativo = ativo;
    return l;
}

} // namespace

ModeloProjetos::ModeloProjetos(QObject *pai) : QAbstractListModel(pai) {}

QString ModeloProjetos::rotulo(ModoVisualizacao m)
{
    switch (m) {
    case ModoVisualizacao::produtora: return QStringLiteral("Produtora");
    case ModoVisualizacao::nucleo: return QString::fromUtf8("Núcleo");
    case ModoVisualizacao::projeto: return QStringLiteral("Projeto");
    }
    // Reached only by a value outside the three listed enumerators.
    return {};
}

const QList<ModoVisualizacao> &ModeloProjetos::modos()
{
    // The order here is produtora, núcleo, projeto.
    static const QList<ModoVisualizacao> m{ModoVisualizacao::produtora, ModoVisualizacao::nucleo,
                                           ModoVisualizacao::projeto};
    return m;
}

QString ModeloProjetos::textoContagem(int n)
{
    // Only n == 1 takes the singular; 0 and every other value get " projetos".
    return QString::number(n) + (n == 1 ? QStringLiteral(" projeto") : QStringLiteral(" projetos"));
}

QList<ProjetoResumo> ModeloProjetos::filtrar(const QList<ProjetoResumo> &projetos, bool mostrarArquivados)
{
    // Showing archived returns the list as it came.
    if (mostrarArquivados)
        return projetos;
    QList<ProjetoResumo> r;
    r.reserve(projetos.size());
    for (const ProjetoResumo &p : projetos)
        if (!p.arquivado)
            r << p;
    return r;
}

QList<ModeloProjetos::Linha> ModeloProjetos::montar(const EscopoDisponivel &e, ModoVisualizacao modo,
                                                    bool mostrarArquivados)
{
    const QHash<QString, QString> nomeProdutora = nomes(e.produtoras);
    const QHash<QString, QString> nomeNucleo = nomes(e.nucleos);
    QList<Linha> r;
    // The reservation is an estimate: Núcleos rows plus group titles plus projects, with a small
    // margin.
    r.reserve(e.projetos.size() + e.nucleos.size() * 2 + e.produtoras.size() + 4);

    // The Núcleos section ignores both mode and archived switch; repeated núcleo ids each get a
    // row with the same count.
    if (!e.nucleos.isEmpty()) {
        QHash<QString, int> contagem;
        // Counts all projects, archived ones included, keyed by their núcleo id.
        for (const ProjetoResumo &p : e.projetos)
            if (p.nucleoId)
                ++contagem[*p.nucleoId];
        r << linhaDe(TipoLinha::tituloNucleos, QString::fromUtf8("Núcleos"));
        for (const ProdutoraOuNucleo &n : e.nucleos) {
            Linha l = linhaDe(TipoLinha::nucleo, n.nome, n.id, n.ativo);
            l.contagem = contagem.value(n.id);
            r << l;
        }
    }

    // A tag is filled only for the dimension the view is not grouped by; in projeto mode both tags
    // are filled.
    const bool tagP = modo != ModoVisualizacao::produtora;
    const bool tagN = modo != ModoVisualizacao::nucleo;
    auto projeto = [&](const ProjetoResumo &p) {
        Linha l = linhaDe(TipoLinha::projeto, p.nome, p.id);
        l.projeto = p;
        if (tagP && p.produtoraId)
            l.tagProdutora = nomeProdutora.value(*p.produtoraId);
        if (tagN && p.nucleoId)
            l.tagNucleo = nomeNucleo.value(*p.nucleoId);
        return l;
    };
    const QList<ProjetoResumo> visiveis = filtrar(e.projetos, mostrarArquivados);

    // Groups by a key: each known group (scope order) with its projects,
    // then "Sem …" with the rest (no key, or one the scope does not list).
    auto agrupar = [&](const QList<ProdutoraOuNucleo> &grupos, const QHash<QString, QString> &conhecidos, auto chave,
                       bool comControles, const QString &semGrupo) {
        QHash<QString, QList<int>> porGrupo;
        QList<int> sem;
        for (int i = 0; i < visiveis.size(); ++i) {
            // Example with producers [A, B]: p1 in A, p2 in unknown Z, p3 with none give "A", p1,
            // "Sem produtora", p2, p3; B has no projects and no title.
            const std::optional<QString> &k = chave(visiveis[i]);
            if (k && conhecidos.contains(*k))
                porGrupo[*k] << i;
            else
                sem << i;
        }
        // unicos lists a repeated group id once, and groups with no visible project are skipped.
        for (const ProdutoraOuNucleo &g : unicos(grupos)) {
            const auto it = porGrupo.constFind(g.id);
            if (it == porGrupo.cend())
                continue;
            // Producer titles carry their id (comControles true); núcleo titles carry an empty id
            // but still their active flag.
            r << linhaDe(TipoLinha::tituloGrupo, g.nome, comControles ? g.id : QString(), g.ativo);
            for (int i : *it)
                r << projeto(visiveis[i]);
        }
        if (!sem.isEmpty()) {
            r << linhaDe(TipoLinha::tituloGrupo, semGrupo);
            for (int i : sem)
                r << projeto(visiveis[i]);
        }
    };

    switch (modo) {
    case ModoVisualizacao::produtora:
        agrupar(
            e.produtoras, nomeProdutora,
            [](const ProjetoResumo &p) -> const std::optional<QString> & { return p.produtoraId; }, true,
            QStringLiteral("Sem produtora"));
        break;
    case ModoVisualizacao::nucleo:
        agrupar(
            e.nucleos, nomeNucleo, [](const ProjetoResumo &p) -> const std::optional<QString> & { return p.nucleoId; },
            false, QString::fromUtf8("Sem núcleo"));
        break;
    case ModoVisualizacao::projeto:
        // This mode has a single title over all visible projects, in scope order.
        r << linhaDe(TipoLinha::tituloGrupo, QStringLiteral("Todos os projetos"));
        for (const ProjetoResumo &p : visiveis)
            r << projeto(p);
        break;
    }
    return r;
}

void ModeloProjetos::definir(const std::optional<EscopoDisponivel> &escopo, ModoVisualizacao modo,
                             bool mostrarArquivados)
{
    beginResetModel();
    // The running mark in emAndamento_ is not cleared by a rebuild.
    linhas_ = escopo ? montar(*escopo, modo, mostrarArquivados) : QList<Linha>{};
    endResetModel();
}

bool ModeloProjetos::emAndamento(int i) const
{
    // Expects a valid row index; only projeto rows can be in progress.
    const Linha &l = linhas_.at(i);
    return l.tipo == TipoLinha::projeto && emAndamento_ && *emAndamento_ == l.id;
}

void ModeloProjetos::setAcaoEmAndamento(const std::optional<QString> &id)
{
    if (emAndamento_ == id)
        return;
    const std::optional<QString> antes = emAndamento_;
    emAndamento_ = id;
    // Every row of that project (a repeated id may show twice).
    for (const std::optional<QString> &k : {antes, id}) {
        if (!k)
            continue;
        for (int i = 0; i < linhas_.size(); ++i)
            if (linhas_[i].tipo == TipoLinha::projeto && linhas_[i].id == *k)
                emit dataChanged(index(i), index(i), {EmAndamentoRole});
    }
}

int ModeloProjetos::rowCount(const QModelIndex &pai) const { return pai.isValid() ? 0 : int(linhas_.size()); }

QVariant ModeloProjetos::data(const QModelIndex &indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= linhas_.size())
        return {};
    const Linha &l = linhas_.at(indice.row());
    switch (papel) {
    case Qt::DisplayRole: return l.texto;
    case TipoRole: return int(l.tipo);
    case IdRole: return l.id;
    case AtivoRole: return l.ativo;
    // Only núcleo rows have a count text; others give an empty variant.
    case ContagemRole: return l.tipo == TipoLinha::nucleo ? QVariant(textoContagem(l.contagem)) : QVariant();
    case TagProdutoraRole: return l.tagProdutora;
    case TagNucleoRole: return l.tagNucleo;
    // Rows without a project, i.e. titles and núcleos, report false.
    case ArquivadoRole: return l.projeto ? l.projeto->arquivado : false;
    case EmAndamentoRole: return emAndamento(indice.row());
    default: return {};
    }
}

Qt::ItemFlags ModeloProjetos::flags(const QModelIndex &indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    // A running row gets no flags at all, so it is neither enabled nor selectable.
    return emAndamento(indice.row()) ? Qt::NoItemFlags : Qt::ItemIsEnabled;
}

QList<ProdutoraOuNucleo> ModeloProjetos::unicos(const QList<ProdutoraOuNucleo> &lista)
{
    QList<ProdutoraOuNucleo> r;
    QSet<QString> vistos;
    // Keeps the first entry of each id and the input order.
    for (const ProdutoraOuNucleo &x : lista)
        if (!vistos.contains(x.id)) {
            vistos.insert(x.id);
            r << x;
        }
    return r;
}
