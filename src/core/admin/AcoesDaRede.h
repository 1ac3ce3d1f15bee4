#pragma once
// What the network section does, without widgets: the set's Quilvos from
// the last status, one latency measurement per Quilvo (all at once, each
// within 3 s, stored as it arrives), and the choice of the meeting point.
// A measurement starts when asked, when the list of node identifiers
// changes, and never while one runs.
#include "core/rede/Modelos.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <optional>

class AppState;

class AcoesDaRede : public QObject {
    Q_OBJECT
public:
    // `prazo`: seconds each Quilvo gets to answer.
    explicit AcoesDaRede(AppState *estado, double prazo = 3.0, QObject *pai = nullptr);

    // The `quilvos` of the last status (empty without one).
    QList<QuilvoInfo> rede() const;
    // The status says the token may choose the meeting point.
    bool podeEscolher() const;
    // This server's node (the status's `euSou`).
    std::optional<QString> euSou() const;

    // Last measurement per node: absent = not measured yet; a present key
    // without a number = no answer.
    const QHash<QString, std::optional<qint64>> &pings() const { return pings_; }
    bool medindo() const { return medindo_; }
    const std::optional<QString> &erro() const { return erro_; }

    // Measures every Quilvo of `rede` at once; does nothing while a
    // measurement runs or when the list is empty.
    QCoro::Task<> medir();
    // Pins `nodeId` as the meeting point, or hands the choice back (none);
    // on success the status is asked again at once.
    QCoro::Task<> escolher(std::optional<QString> nodeId);

    // "medindo…", "não respondeu daqui" or "12 ms".
    QString textoPing(const QuilvoInfo &q) const;

    // The certificate's address: `certUrl` resolved below the cloud web
    // app's base (its path taken as a folder), when it is a valid reference
    // and the result stays on the base's server (scheme, host, port).
    static std::optional<QUrl> linkDoCertificado(const QUrl &base, const QString &certUrl);
    static std::optional<QUrl> linkDoCertificado(const QuilvoInfo &q);

    // Starts measuring whenever the nodes of the list change (and once now
    // when it has any); the view turns this on when it is shown.
    void acompanhar(bool sim);

signals:
    void redeChanged(); // the list (or a flag of it) changed
    void pingsChanged();
    void medindoChanged();
    void erroChanged();

private:
    QCoro::Task<> medirUm(QString nodeId, QString url);
    void aoMudarStatus();
    void setErro(const std::optional<QString> &v);

    QPointer<AppState> estado_;
    double prazo_;
    QHash<QString, std::optional<qint64>> pings_;
    bool medindo_ = false;
    std::optional<QString> erro_;
    QList<QuilvoInfo> vista_;
    QStringList nosVistos_;
    bool acompanhando_ = false;
    int pendentes_ = 0;
};
