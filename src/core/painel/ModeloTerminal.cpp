#include "core/painel/ModeloTerminal.h"

ModeloTerminal::ModeloTerminal(PainelRemoto *painel, QObject *pai, int intervaloMs)
    : QAbstractListModel(pai),
      m_painel(painel)
{
    if (intervaloMs > 0) {
        m_adiar = new QTimer(this);
        m_adiar->setSingleShot(true);
        m_adiar->setInterval(intervaloMs);
        connect(m_adiar, &QTimer::timeout, this, &ModeloTerminal::seguir);
    }
    connect(painel, &PainelRemoto::linhasMudaram, this, [this] {
        if (!m_adiar)
            seguir();
        else if (!m_adiar->isActive())
            m_adiar->start();
    });
    connect(painel, &PainelRemoto::linhasZeradas, this, &ModeloTerminal::recomecar);
    const qint64 n = painel->linhas().size();
    m_linhas = int(std::min<qint64>(n, janela));
    m_primeiro = painel->linhasDescartadas() + n - m_linhas;
}

int ModeloTerminal::rowCount(const QModelIndex &pai) const { return pai.isValid() ? 0 : m_linhas; }

const LinhaDoTerminal *ModeloTerminal::linhaEm(int linha) const
{
    if (!m_painel || linha < 0 || linha >= m_linhas)
        return nullptr;
    const qint64 i = m_primeiro + linha - m_painel->linhasDescartadas();
    if (i < 0 || i >= m_painel->linhas().size())
        return nullptr;
    return &m_painel->linhas().at(i);
}

QVariant ModeloTerminal::data(const QModelIndex &i, int papel) const
{
    if (!checkIndex(i, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LinhaDoTerminal *l = linhaEm(i.row());
    if (!l)
        return {};
    switch (papel) {
    case TextoRole: return l->texto;
    case TipoRole: return l->tipo;
    case EmRole: return l->em;
    case ErroRole: return l->erro;
    case IdRole: return l->id;
    default: return {};
    }
}

QHash<int, QByteArray> ModeloTerminal::roleNames() const
{
    return {{TextoRole, "texto"}, {TipoRole, "tipo"}, {EmRole, "em"}, {ErroRole, "erro"}, {IdRole, "id"}};
}

std::optional<PapelDeCor> ModeloTerminal::cor(const QString &tipo, bool erro)
{
    if (tipo == QLatin1String("voce"))
        return PapelDeCor::azul;
    if (tipo == QLatin1String("cmd"))
        return PapelDeCor::laranja;
    if (tipo == QLatin1String("edita"))
        return PapelDeCor::verde;
    if (tipo == QLatin1String("saida"))
        return erro ? PapelDeCor::vermelho : PapelDeCor::textoSec;
    if (tipo == QLatin1String("le"))
        return PapelDeCor::textoSec;
    return std::nullopt;
}

void ModeloTerminal::seguir()
{
    if (!m_painel)
        return;
    // The window after the batch, in absolute positions.
    const qint64 n = m_painel->linhas().size();
    const qint64 fim = m_painel->linhasDescartadas() + n;
    const qint64 inicio = fim - std::min<qint64>(n, janela);
    if (m_linhas == 0)
        m_primeiro = inicio;
    const qint64 fimAntes = m_primeiro + m_linhas;
    if (m_linhas > 0 && inicio >= fimAntes) { // nothing of the old window stays
        recomecar();
        return;
    }
    if (inicio > m_primeiro) {
        const int sair = int(inicio - m_primeiro);
        beginRemoveRows({}, 0, sair - 1);
        m_primeiro = inicio;
        m_linhas -= sair;
        endRemoveRows();
    }
    if (fim > fimAntes) {
        const int entrar = int(fim - fimAntes);
        beginInsertRows({}, m_linhas, m_linhas + entrar - 1);
        m_linhas += entrar;
        endInsertRows();
        emit ultimaMudou();
    }
}

void ModeloTerminal::recomecar()
{
    if (m_adiar)
        m_adiar->stop();
    beginResetModel();
    const qint64 n = m_painel ? m_painel->linhas().size() : 0;
    m_linhas = int(std::min<qint64>(n, janela));
    m_primeiro = (m_painel ? m_painel->linhasDescartadas() : 0) + n - m_linhas;
    endResetModel();
    emit ultimaMudou();
}
