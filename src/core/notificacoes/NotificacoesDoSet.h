#pragma once
// What Quilvo tells the desktop while nobody looks at it: the server stopped
// on its own and came back (with the day's count), the server cannot start
// (with the cause), a new Quilvo is ready and waits for an idle set, an update
// was installed (Quilvo's own or the server's). It decides what, when and how
// often; the desktop client (Notificador) only carries it.
// - each notification's action asks for the section of the main window that
//   tells more (abrirSecao);
// - nothing goes out while the person looks at that section, nor when the
//   switch in the settings is off;
// - a repeat within ten minutes of the one shown folds into it: the one on
//   screen is updated in place, no new one pops up; a cause that keeps the
//   server down is told once until the server answers again.
// Text from elsewhere (a cause, a published name, a build) reaches the body
// through `umaLinha`, the app's outside-text rule (one line, bounded).
#include "core/janela/Secoes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class AppState;
class Notificador;

class NotificacoesDoSet : public QObject {
    Q_OBJECT
public:
    // Repeats closer than this to the one shown fold into it.
    static constexpr qint64 dobraMs = 10 * 60 * 1000;
    // What a body shows at most of a text from elsewhere.
    static constexpr int limiteDoCorpo = 300;

    enum class Tipo { religado, naoSobe, atualizacaoPronta, atualizacaoInstalada, servidorAtualizado };

    using UmaLinha = std::function<QString(const QString &texto, int limite)>;

    // Follows `estado` (its supervision, its updater, its status) and shows
    // through `notificador`; both outlive this.
    NotificacoesDoSet(AppState *estado, Notificador *notificador, UmaLinha umaLinha, QObject *parent = nullptr);

    // Whether the person is looking at `secao` right now (the main window
    // shown, active, on that section). Without it nobody ever looks.
    void definirOlhando(std::function<bool(SecaoPainel)> olhando) { olhando_ = std::move(olhando); }
    // The person may have started looking (the window came forward, another
    // section opened): what is on screen about the section in view has been
    // read there, so it leaves the desktop.
    void conferirOlhando();

    // Compares the build running now with the last one seen (kept in the
    // settings): a newer one is an update that was installed. The first run
    // only remembers it.
    void conferirVersaoDoApp(qint64 versao, const QString &nome);

    // Restarts on their own today (local day of the supervision's clock).
    int religadasHoje() const;

    static QString chaveDe(Tipo t);
    static SecaoPainel secaoDe(Tipo t);

signals:
    // The person chose a notification (or its action): open this section.
    void abrirSecao(SecaoPainel secao);

private:
    struct Mostrada {
        QDateTime em;
        bool naTela = false;
    };
    void notificar(Tipo tipo, const QString &titulo, const QString &corpo);
    void aoReligar();
    void aoNaoSubir(const QString &motivo);
    void aoMudarAtualizador();
    void aoMudarStatus();

    AppState *estado_;
    Notificador *notificador_;
    UmaLinha umaLinha_;
    std::function<bool(SecaoPainel)> olhando_;
    QHash<QString, Mostrada> mostradas_;
    QDate diaDasReligadas_;
    int religadas_ = 0;
    std::optional<QString> causaAvisada_;
    QString prontaAvisada_;
    std::optional<QString> buildVista_;
};
