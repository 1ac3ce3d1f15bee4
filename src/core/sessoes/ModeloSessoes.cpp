#include "core/sessoes/ModeloSessoes.h"

#include "core/supervisao/AppState.h"
#include "core/sessoes/Sessoes.h"

ModeloSessoes::ModeloSessoes(AppState *estado, std::optional<QString> rede, int limite, QObject *parent)
    : QAbstractListModel(parent),
      estado_(estado),
      rede_(std::move(rede)),
      limite_(limite)
{
    if (!estado)
        return;
    linhas_ = filtrar(estado->sessoes());
    connect(estado, &AppState::sessoesChanged, this, [this] {
        if (estado_)
            substituir(filtrar(estado_->sessoes()));
    });
}

QList<SessaoPresenca> ModeloSessoes::filtrar(const QList<SessaoPresenca> &todas) const
{
    QList<SessaoPresenca> r;
    for (const SessaoPresenca &s : todas) {
        if (limite_ >= 0 && r.size() >= limite_)
            break;
        // A session without `rede` counts as the empty text: in no group.
        if (!rede_ || s.rede.value_or(QString()) == *rede_)
            r.append(s);
    }
    return r;
}

void ModeloSessoes::substituir(const QList<SessaoPresenca> &novas)
{
    const qsizetype n = linhas_.size(), m = novas.size();
    qsizetype inicio = 0;
    while (inicio < n && inicio < m && linhas_.at(inicio) == novas.at(inicio))
        ++inicio;
    if (inicio == n && inicio == m)
        return;
    qsizetype fim = 0; // rows equal at the tail, not overlapping the head
    while (fim < n - inicio && fim < m - inicio && linhas_.at(n - 1 - fim) == novas.at(m - 1 - fim))
        ++fim;
    const qsizetype velhas = n - inicio - fim;   // old middle
    const qsizetype trocadas = m - inicio - fim; // new middle
    const qsizetype comuns = std::min(velhas, trocadas);

    for (qsizetype i = 0; i < comuns; ++i)
        linhas_[inicio + i] = novas.at(inicio + i);
    if (comuns > 0)
        emit dataChanged(index(int(inicio)), index(int(inicio + comuns - 1)));
    if (trocadas > velhas) {
        const int de = int(inicio + comuns), ate = int(inicio + trocadas - 1);
        beginInsertRows({}, de, ate);
        linhas_.insert(de, trocadas - velhas, SessaoPresenca{});
        for (int i = de; i <= ate; ++i)
            linhas_[i] = novas.at(i);
        endInsertRows();
    } else if (velhas > trocadas) {
        const int de = int(inicio + comuns), ate = int(inicio + velhas - 1);
        beginRemoveRows({}, de, ate);
        linhas_.remove(de, velhas - trocadas);
        endRemoveRows();
    }
    emit mudou();
}

int ModeloSessoes::rowCount(const QModelIndex &pai) const { return pai.isValid() ? 0 : int(linhas_.size()); }

QVariant ModeloSessoes::data(const QModelIndex &indice, int papel) const
{
    if (!checkIndex(indice, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SessaoPresenca &s = linhas_.at(indice.row());
    auto opcional = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
    switch (papel) {
    case Qt::DisplayRole:
    case IniciaisRole: return s.iniciais;
    case Qt::ToolTipRole: return s.projeto ? s.iniciais + QStringLiteral(" · ") + *s.projeto : s.iniciais;
    case ElementoRole: return opcional(s.elemento);
    case ProjetoRole: return opcional(s.projeto);
    case RedeRole: return opcional(s.rede);
    case AbreviadoRole: return Sessoes::abreviar(s.projeto);
    case CorDaRedeRole: return PapeisDeCor::nome(Sessoes::corDaRede(s.rede));
    case TemTileRole: return Sessoes::temTile(s.elemento);
    case SessaoRole: return QVariant::fromValue(s);
    default: return {};
    }
}

QHash<int, QByteArray> ModeloSessoes::roleNames() const
{
    QHash<int, QByteArray> r = QAbstractListModel::roleNames();
    r.insert(IniciaisRole, "iniciais");
    r.insert(ElementoRole, "elemento");
    r.insert(ProjetoRole, "projeto");
    r.insert(RedeRole, "rede");
    r.insert(AbreviadoRole, "abreviado");
    r.insert(CorDaRedeRole, "corDaRede");
    r.insert(TemTileRole, "temTile");
    r.insert(SessaoRole, "sessao");
    return r;
}
