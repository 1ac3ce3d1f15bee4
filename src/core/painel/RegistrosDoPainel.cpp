#include "core/painel/RegistrosDoPainel.h"

#include "core/comum/Relogio.h"

#include <QJsonArray>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace RegistrosDoPainel {

// Answers of the Painel are read leniently: a missing key and a value of
// another type are alike, and entries that are not objects are skipped.
LeitorJson ler(const QJsonObject &o) { return LeitorJson(o, {}, LeitorJson::Modo::tolerante); }

namespace {
QString idOuNovo(const QJsonObject &o)
{
    return ler(o).textoOpcional("chave").value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Internet date-time with fractional seconds ("2025-03-01T14:05:09.120Z",
// "...09.5+02:00"), read by hand: it is parsed for every terminal line.
std::optional<QDateTime> lerIso(QStringView s)
{
    const auto dig = [&](qsizetype i, int n, int &v) {
        if (i + n > s.size())
            return false;
        v = 0;
        for (int k = 0; k < n; ++k) {
            const char16_t c = s[i + k].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        return true;
    };
    int a, me, d, h, mi, se;
    if (s.size() < 21 || !dig(0, 4, a) || s[4] != u'-' || !dig(5, 2, me) || s[7] != u'-' || !dig(8, 2, d)
        || (s[10] != u'T' && s[10] != u't') || !dig(11, 2, h) || s[13] != u':' || !dig(14, 2, mi) || s[16] != u':'
        || !dig(17, 2, se) || s[19] != u'.')
        return std::nullopt;
    qsizetype i = 20;
    int ms = 0, casas = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        if (casas < 3) {
            ms = ms * 10 + (s[i].unicode() - u'0');
            ++casas;
        }
        ++i;
    }
    if (i == 20)
        return std::nullopt;
    while (casas < 3) {
        ms *= 10;
        ++casas;
    }
    int desvio = 0;
    if (i < s.size() && (s[i] == u'Z' || s[i] == u'z') && i + 1 == s.size()) {
        desvio = 0;
    } else if (i + 6 == s.size() && (s[i] == u'+' || s[i] == u'-') && s[i + 3] == u':') {
        int dh, dm;
        if (!dig(i + 1, 2, dh) || !dig(i + 4, 2, dm) || dh > 23 || dm > 59)
            return std::nullopt;
        desvio = (dh * 60 + dm) * 60 * (s[i] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDate data(a, me, d);
    const QTime hora(h, mi, se, ms);
    if (!data.isValid() || !hora.isValid())
        return std::nullopt;
    return QDateTime(data, hora, Qt::UTC).addSecs(-desvio);
}
} // namespace

QDateTime data(const QJsonValue &v)
{
    if (v.isString())
        if (const auto d = lerIso(v.toString()))
            return *d;
    return Relogio::agora();
}

std::optional<LinhaDoTerminal> linha(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isDouble())
        return std::nullopt;
    const double d = id.toDouble();
    if (d != std::floor(d) || std::abs(d) > 9007199254740992.0)
        return std::nullopt;
    return LinhaDoTerminal{qint64(d), data(o.value(QLatin1String("em"))), ler(o).texto("tipo"), ler(o).texto("texto"),
                           ler(o).logico("erro")};
}

QList<PontaDoPainel> pontasDe(const QJsonObject &estado)
{
    QList<PontaDoPainel> pontas;
    for (const QJsonValue &v : estado.value(QLatin1String("pontas")).toArray()) {
        if (!v.isObject())
            continue; // an entry that is not an object is no entry
        const QJsonObject p = v.toObject();
        pontas.append({idOuNovo(p), ler(p).texto("nome"), ler(p).textoOpcional("versao")});
    }
    return pontas;
}

std::optional<QString> codigoDe(const QJsonObject &estado) { return ler(estado).textoOpcional("codigo"); }

std::pair<QList<PendenciaDoPainel>, QList<PendenciaDoPainel>> pendenciasDe(const QJsonObject &pendencias)
{
    QList<PendenciaDoPainel> minhas, outras;
    for (const QJsonValue &v : pendencias.value(QLatin1String("itens")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject i = v.toObject();
        const QJsonObject acao = i.value(QLatin1String("acao")).toObject();
        PendenciaDoPainel d{idOuNovo(i),
                            ler(i).texto("quem"),
                            ler(i).texto("titulo"),
                            ler(i).texto("porque"),
                            ler(i).texto("peso", QStringLiteral("medio")),
                            ler(acao).textoOpcional("abrir")};
        (d.quem == QLatin1String("voce") ? minhas : outras).append(std::move(d));
    }
    std::stable_sort(minhas.begin(), minhas.end(),
                     [](const auto &a, const auto &b) { return ordemDoPeso(a.peso) < ordemDoPeso(b.peso); });
    return {std::move(minhas), std::move(outras)};
}

QList<FalaDaConversa> falasDe(const QJsonObject &conversa)
{
    QList<FalaDaConversa> r;
    const QJsonArray falas = conversa.value(QLatin1String("falas")).toArray();
    for (const QJsonValue &v : falas) {
        // An entry that is not an object is skipped; the id stays the
        // message's position in what is shown.
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        FalaDaConversa f;
        f.id = int(r.size());
        f.de = ler(o).texto("de", chaveDaAssistente());
        f.texto = ler(o).texto("texto");
        for (const QJsonValue &p : o.value(QLatin1String("passos")).toArray())
            if (p.isString())
                f.passos.append(p.toString());
        f.em = data(o.value(QLatin1String("em")));
        const QJsonValue custo = o.value(QLatin1String("custo"));
        f.custo = custo.isDouble() ? custo.toDouble() : 0;
        f.erro = ler(o).logico("erro");
        const QJsonValue p = o.value(QLatin1String("proposta"));
        if (p.isObject()) {
            const QJsonObject po = p.toObject();
            f.proposta = PropostaDaIA{ler(po).texto("tipo", QStringLiteral("nota")), ler(po).texto("titulo"),
                                      ler(po).texto("texto"), ler(po).textoOpcional("sigla")};
        }
        r.append(std::move(f));
    }
    return r;
}

std::optional<Agora> agoraDe(const QList<LinhaDoTerminal> &linhas, const QDateTime &momento, int vivoMs)
{
    static const QStringList tipos{QStringLiteral("cmd"), QStringLiteral("edita"), QStringLiteral("ia"),
                                   QStringLiteral("le"), QStringLiteral("voce")};
    for (auto it = linhas.crbegin(); it != linhas.crend(); ++it) {
        if (!tipos.contains(it->tipo))
            continue;
        const QStringList partes = it->texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString t = partes.isEmpty() ? it->texto : partes.first();
        if (it->tipo == QLatin1String("cmd")) {
            if (t.startsWith(QLatin1String("$ ")))
                t = t.mid(2);
        } else if (it->tipo == QLatin1String("ia")) {
            t = QStringLiteral("escrevendo: ") + QString(it->texto).replace(QLatin1Char('\n'), QLatin1Char(' '));
        } else if (it->tipo == QLatin1String("voce")) {
            t = QStringLiteral("lendo o seu pedido");
        }
        const bool vivo = it->em.msecsTo(momento) < vivoMs;
        return Agora{nomeDaAssistente() + QString::fromUtf8(" · ") + t, vivo};
    }
    return std::nullopt;
}

int ordemDoPeso(const QString &peso)
{
    if (peso == QLatin1String("alto"))
        return 0;
    if (peso == QLatin1String("baixo"))
        return 2;
    return 1;
}

} // namespace RegistrosDoPainel
