#pragma once
// What the token-issuing section does, without widgets: the name, the chosen
// scope elements (keys "produtora:" + id, "nucleo:" + id, "projeto:" + id),
// the last token issued and the last failure. The token is held here only
// to be shown once; it is never written to a log, a file or the settings.
#include "core/rede/Modelos.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class AppState;

class AcoesDasPessoas : public QObject {
    Q_OBJECT
public:
    // A two-way boolean binding of one key of the selection.
    struct Binding {
        std::function<bool()> ler;
        std::function<void(bool)> escrever;
    };

    explicit AcoesDasPessoas(AppState *estado, QObject *pai = nullptr);

    AppState *estado() const { return estado_; }
    QString nome() const { return nome_; }
    const QSet<QString> &itensSelecionados() const { return itens_; }
    const std::optional<QString> &resultado() const { return resultado_; }
    const std::optional<QString> &erroLocal() const { return erroLocal_; }

    void setNome(const QString &v);
    Binding bindingPara(const QString &chave);
    bool selecionado(const QString &chave) const { return itens_.contains(chave); }
    void marcar(const QString &chave, bool sim);

    // "Emitir" is enabled with a name and at least one element.
    bool podeEmitir() const { return !nome_.isEmpty() && !itens_.isEmpty(); }
    QCoro::Task<> emitir();

    // Keys to scope items; a key of another shape is skipped.
    static QList<EscopoItem> itensDe(const QSet<QString> &chaves);

signals:
    void nomeChanged();
    void itensSelecionadosChanged();
    void resultadoChanged();
    void erroLocalChanged();
    void podeEmitirChanged();

private:
    void setErroLocal(const std::optional<QString> &v);
    void avisarPodeEmitir(bool antes);

    QPointer<AppState> estado_;
    QString nome_;
    QSet<QString> itens_;
    std::optional<QString> resultado_;
    std::optional<QString> erroLocal_;
};
