#pragma once
// Reads the fields of one JSON object, in one of two modes.
//
// Strict, for wire records: a required field must be present with the right
// JSON type; an optional field absent or null is none, but present with the
// wrong type fails too; unknown keys are ignored. The first failure is kept
// in `erro` (an ErroDecodificacao naming the key, with its path), and after
// it every read gives a default value and the caller gives up.
//
// Lenient, for records whose bad entries are skipped rather than refused: a
// missing key and a value of another type are alike, the default (or none),
// and nothing ever fails.
//
// Integers are whole numbers that fit a qint64; numbers are doubles.
#include "core/comum/Resultado.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

class LeitorJson {
public:
    enum class Modo { estrito, tolerante };

    // `caminho` says where the object sits in the body, for error texts.
    explicit LeitorJson(QJsonObject objeto, QString caminho = {}, Modo modo = Modo::estrito);

    // The object in a body. Failures: "o corpo não é JSON (<o motivo>)" or
    // "o corpo não é um objeto JSON", without a prefix.
    static Resultado<QJsonObject> objetoDoCorpo(const QByteArray &corpo);
    // The object at `v`, or the strict failure that says it is not one.
    static Resultado<QJsonObject> objetoEm(const QJsonValue &v, const QString &caminho);
    // "Resposta inválida do servidor: " + motivo.
    static ErroDecodificacao invalida(const QString &motivo);

    std::optional<ErroDecodificacao> erro; // strict mode only

    // Required in strict mode; `padrao` is what the lenient mode gives.
    QString texto(const char *chave, const QString &padrao = {});
    qint64 inteiro(const char *chave, qint64 padrao = 0);
    double numero(const char *chave, double padrao = 0);
    bool logico(const char *chave, bool padrao = false);
    QJsonObject objeto(const char *chave);

    std::optional<QString> textoOpcional(const char *chave);
    std::optional<qint64> inteiroOpcional(const char *chave);
    std::optional<double> numeroOpcional(const char *chave);
    std::optional<bool> logicoOpcional(const char *chave);

    // A list of records, each read by T::deJson(value, path); in strict mode
    // the first entry that fails fails the list, in lenient mode it is skipped.
    template <class T>
    QList<T> lista(const char *chave)
    {
        if (std::optional<QJsonArray> a = vetor(chave, true))
            return itens<T>(*a, chave);
        return {};
    }
    template <class T>
    std::optional<QList<T>> listaOpcional(const char *chave)
    {
        if (std::optional<QJsonArray> a = vetor(chave, false))
            return itens<T>(*a, chave);
        return std::nullopt;
    }

private:
    // The value at `chave` when it has the type `aceita` checks; otherwise
    // none, with the failure noted in strict mode (a missing or null key only
    // when `obrigatorio`).
    std::optional<QJsonValue> valor(const char *chave, bool obrigatorio, bool (*aceita)(const QJsonValue &),
                                    const char *esperado);
    std::optional<QJsonArray> vetor(const char *chave, bool obrigatorio);
    QString nome(const char *chave) const;

    template <class T>
    QList<T> itens(const QJsonArray &a, const char *chave)
    {
        QList<T> r;
        r.reserve(a.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            Resultado<T> item = T::deJson(a.at(i), QStringLiteral("%1[%2]").arg(nome(chave)).arg(i));
            if (item) {
                r.append(std::move(item.valor()));
            } else if (modo_ == Modo::estrito) {
                erro = *item.falha().decodificacao();
                return {};
            }
        }
        return r;
    }

    QJsonObject o_;
    QString caminho_;
    Modo modo_;
};
