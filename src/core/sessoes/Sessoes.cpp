#include "core/sessoes/Sessoes.h"
#include "plataforma/EsteComputador.h"

#include <QTextBoundaryFinder>

namespace Sessoes {

namespace {
// The first `n` user-perceived characters (a letter with its marks, an emoji
// with its modifiers count as one).
QString primeiros(const QString &texto, int n)
{
    // Only the start is read: a name of any length costs the same.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, texto.left(qsizetype(n) * 32));
    int contados = 0;
    qsizetype fim = 0;
    while (contados < n) {
        const qsizetype proximo = f.toNextBoundary();
        if (proximo < 0)
            break;
        fim = proximo;
        ++contados;
    }
    return texto.left(fim);
}
} // namespace

const QList<Grupo> &grupos()
{
    static const QList<Grupo> g{
        {QStringLiteral("lan-local"), EsteComputador::Neste(), QStringLiteral("Conectados direto a este Quilvo.")},
        {QStringLiteral("lan-remota"), QStringLiteral("Por outro Quilvo"),
         QStringLiteral("No set, mas pelo ") + EsteComputador::computador() + QStringLiteral(" de outra pessoa.")},
        {QStringLiteral("internet"), QStringLiteral("Pela internet"), QStringLiteral("De fora do set, pela nuvem.")},
    };
    return g;
}

PapelDeCor corDaRede(const std::optional<QString> &rede)
{
    if (!rede)
        return PapelDeCor::textoSec;
    if (*rede == QLatin1String("lan-local"))
        return PapelDeCor::verde;
    if (*rede == QLatin1String("lan-remota"))
        return PapelDeCor::azul;
    if (*rede == QLatin1String("internet"))
        return PapelDeCor::amarelo;
    return PapelDeCor::textoSec;
}

QString abreviar(const std::optional<QString> &projeto)
{
    if (!projeto || projeto->isEmpty())
        return QStringLiteral("—");
    const QString decomposto = projeto->left(256).normalized(QString::NormalizationForm_D);
    QString semMarcas;
    semMarcas.reserve(decomposto.size());
    for (const QChar c : decomposto) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        semMarcas.append(c);
    }
    return primeiros(semMarcas.normalized(QString::NormalizationForm_C).toUpper(), 8);
}

bool temTile(const std::optional<QString> &elemento)
{
    return elemento && !elemento->isEmpty() && *elemento != QStringLiteral("–");
}

QString iniciaisDoRosto(const QString &iniciais) { return primeiros(iniciais, 2).toUpper(); }

} // namespace Sessoes
