/*
 * Implements the reader declared in LeitorJson.h. Every typed getter goes through valor, which
 * finds the key, checks its JSON type with one of the predicates below and, in strict mode, stores
 * the first failure in erro. Once erro is set, every later read returns none and the getter falls
 * back to its default. The static helpers turn raw bytes or a nested value into the object a
 * reader is built on, and invalida adds the shared prefix to failure texts.
 */
#include "core/rede/LeitorJson.h"

#include "core/rede/Razoes.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// These predicates are passed to valor as plain function pointers. QJsonValue stores every number
// as a double, so isDouble is the only numeric test; whole numbers are checked separately by
// ehInteiro.
bool ehTexto(const QJsonValue &v) { return v.isString(); }
bool ehNumero(const QJsonValue &v) { return v.isDouble(); }
bool ehLogico(const QJsonValue &v) { return v.isBool(); }
bool ehLista(const QJsonValue &v) { return v.isArray(); }
bool ehObjeto(const QJsonValue &v) { return v.isObject(); }
// toInteger gives its default for fractions and out-of-range values; two
// different defaults tell a real value from a refusal.
bool ehInteiro(const QJsonValue &v) { return v.isDouble() && v.toInteger(0) == v.toInteger(1); }

} // namespace

LeitorJson::LeitorJson(QJsonObject objeto, QString caminho, Modo modo)
    : o_(std::move(objeto)),
      caminho_(std::move(caminho)),
      modo_(modo)
{}

ErroDecodificacao LeitorJson::invalida(const QString &motivo)
{
    return {QStringLiteral("Resposta inválida do servidor: ") + motivo};
}

Resultado<QJsonObject> LeitorJson::objetoDoCorpo(const QByteArray &corpo)
{
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(corpo, &e);
    // The parse error is checked before the shape, so a truncated or malformed body reports the
    // parser's reason rather than "not an object".
    if (e.error != QJsonParseError::NoError)
        return ErroDecodificacao{QStringLiteral("o corpo não é JSON (%1)").arg(Razoes::deJson(e))};
    if (!doc.isObject())
        return ErroDecodificacao{QStringLiteral("o corpo não é um objeto JSON")};
    return doc.object();
}

Resultado<QJsonObject> LeitorJson::objetoEm(const QJsonValue &v, const QString &caminho)
{
    if (v.isObject())
        return v.toObject();
    // An empty path means the value is the top-level body, so the message speaks of the body
    // instead of a field.
    if (caminho.isEmpty())
        return invalida(QStringLiteral("o corpo não é um objeto JSON"));
    return invalida(QStringLiteral("o campo \"%1\" não é um objeto").arg(caminho));
}

QString LeitorJson::nome(const char *chave) const
{
    const QString k = QString::fromLatin1(chave);
    // For example, caminho "quilvos[2]" and chave "url" give "quilvos[2].url", while a top-level
    // reader gives just "url".
    return caminho_.isEmpty() ? k : caminho_ + u'.' + k;
}

std::optional<QJsonValue> LeitorJson::valor(const char *chave, bool obrigatorio, bool (*aceita)(const QJsonValue &),
                                            const char *esperado)
{
    // The first failure wins: once erro is set, the lookup is skipped and every later read yields
    // none, so the caller's remaining reads cost nothing and change nothing.
    if (erro)
        return std::nullopt;
    const auto it = o_.constFind(QLatin1String(chave));
    const bool falta = it == o_.constEnd();
    // Null counts as absent only for optional reads. A required key holding null goes on to
    // aceita, which no predicate accepts, so strict mode reports it as the wrong type. A missing
    // required key fails only in strict mode.
    if (falta || (!obrigatorio && it.value().isNull())) {
        if (falta && obrigatorio && modo_ == Modo::estrito)
            erro = invalida(QStringLiteral("falta o campo \"%1\"").arg(nome(chave)));
        return std::nullopt;
    }
    if (aceita(it.value()))
        return it.value();
    // In lenient mode a value of the wrong type is treated like a missing one: none, with no error
    // recorded.
    if (modo_ == Modo::estrito)
        erro = invalida(QStringLiteral("o campo \"%1\" não é %2").arg(nome(chave), QString::fromUtf8(esperado)));
    return std::nullopt;
}

std::optional<QJsonArray> LeitorJson::vetor(const char *chave, bool obrigatorio)
{
    const auto v = valor(chave, obrigatorio, ehLista, "uma lista");
    return v ? std::optional<QJsonArray>(v->toArray()) : std::nullopt;
}

QString LeitorJson::texto(const char *chave, const QString &padrao)
{
    const auto v = valor(chave, true, ehTexto, "um texto");
    return v ? v->toString() : padrao;
}

qint64 LeitorJson::inteiro(const char *chave, qint64 padrao)
{
    const auto v = valor(chave, true, ehInteiro, "um número inteiro");
    // toInteger is safe here because ehInteiro has already refused fractions and values outside
    // qint64. In lenient mode 2.5 therefore gives padrao, 0 by default.
    return v ? v->toInteger() : padrao;
}

double LeitorJson::numero(const char *chave, double padrao)
{
    const auto v = valor(chave, true, ehNumero, "um número");
    return v ? v->toDouble() : padrao;
}

bool LeitorJson::logico(const char *chave, bool padrao)
{
    const auto v = valor(chave, true, ehLogico, "verdadeiro ou falso");
    return v ? v->toBool() : padrao;
}

QJsonObject LeitorJson::objeto(const char *chave)
{
    const auto v = valor(chave, true, ehObjeto, "um objeto");
    return v ? v->toObject() : QJsonObject();
}

std::optional<QString> LeitorJson::textoOpcional(const char *chave)
{
    const auto v = valor(chave, false, ehTexto, "um texto");
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

std::optional<qint64> LeitorJson::inteiroOpcional(const char *chave)
{
    const auto v = valor(chave, false, ehInteiro, "um número inteiro");
    return v ? std::optional<qint64>(v->toInteger()) : std::nullopt;
}

std::optional<double> LeitorJson::numeroOpcional(const char *chave)
{
    const auto v = valor(chave, false, ehNumero, "um número");
    return v ? std::optional<double>(v->toDouble()) : std::nullopt;
}

std::optional<bool> LeitorJson::logicoOpcional(const char *chave)
{
    const auto v = valor(chave, false, ehLogico, "verdadeiro ou falso");
    return v ? std::optional<bool>(v->toBool()) : std::nullopt;
}
