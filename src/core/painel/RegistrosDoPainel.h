#pragma once
// The panel service's records as this client keeps them, and their reading
// from the service's JSON. Everything here is read leniently: a missing key
// and a value of another type are alike, entries that are not objects are
// skipped, and a record without what identifies it is left out.
#include "core/rede/LeitorJson.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

struct PontaDoPainel {
    QString id;
    QString nome;
    std::optional<QString> versao;
    bool operator==(const PontaDoPainel &) const = default;
};

struct PendenciaDoPainel {
    QString id;
    QString quem;
    QString titulo;
    QString porque;
    QString peso;
    std::optional<QString> abrir;
    bool operator==(const PendenciaDoPainel &) const = default;
};

struct LinhaDoTerminal {
    qint64 id = 0;
    QDateTime em;
    QString tipo;
    QString texto;
    bool erro = false;
    bool operator==(const LinhaDoTerminal &) const = default;
};

struct PropostaDaIA {
    QString tipo = QStringLiteral("nota");
    QString titulo;
    QString texto;
    std::optional<QString> sigla;
    bool operator==(const PropostaDaIA &) const = default;
};

struct FalaDaConversa {
    int id = 0; // position in the conversation, from 0
    QString de; // "voce": the person; anything else: the AI
    QString texto;
    QStringList passos;
    QDateTime em;
    double custo = 0;
    bool erro = false;
    std::optional<PropostaDaIA> proposta;
    std::optional<QString> guardada; // the note saved from it, on this client only
    bool operator==(const FalaDaConversa &) const = default;
};

// What the AI is doing now, from the newest telling terminal line.
struct Agora {
    QString texto;
    bool vivo = false;
    bool operator==(const Agora &) const = default;
};

namespace RegistrosDoPainel {
// The display name that opens `agora`, and the speaker key of the AI.
inline QString nomeDaAssistente() { return QStringLiteral("Iara"); }
inline QString chaveDaAssistente() { return QStringLiteral("ia"); }

// The lenient reader of one object of the service's answers.
LeitorJson ler(const QJsonObject &o);

// The ends of "/api/estado" and its code.
QList<PontaDoPainel> pontasDe(const QJsonObject &estado);
std::optional<QString> codigoDe(const QJsonObject &estado);
// The pending items of "/api/pendencias": the person's own ("voce") in
// weight order, and what goes on by itself, in the service's order.
std::pair<QList<PendenciaDoPainel>, QList<PendenciaDoPainel>> pendenciasDe(const QJsonObject &pendencias);
// A terminal line object, or nothing without an integer `id`.
std::optional<LinhaDoTerminal> linha(const QJsonValue &v);
// A protocol time-stamp (ISO 8601 with fractional seconds), else now.
QDateTime data(const QJsonValue &v);
// The conversation's messages from a conversation object.
QList<FalaDaConversa> falasDe(const QJsonObject &conversa);
// `agora` for these lines at `momento`.
std::optional<Agora> agoraDe(const QList<LinhaDoTerminal> &linhas, const QDateTime &momento, int vivoMs = 90000);
// Weight order of pending items: "alto" 0, "medio" 1, "baixo" 2, else 1.
int ordemDoPeso(const QString &peso);
} // namespace RegistrosDoPainel
