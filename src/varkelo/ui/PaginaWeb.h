#pragma once
// The page object of every Varkelo view, the main one and the popups: which
// followed links leave for the browser, and the page's own dialogs (alert,
// confirm, prompt, file choice). It knows the trust rule, not the
// coordinator: a link it sends out is a signal. Also the process's one web
// profile.
#include "varkelo/Casa.h"

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;
class QWidget;

// The process's one web profile: persistent ("Varkelo"), or off the record
// in workbench mode. Its user agent ends with "VarkeloApp/1.0 Safari/605.1.15".
QWebEngineProfile *perfilVarkelo(bool bancada);

class PaginaWeb : public QWebEnginePage {
    Q_OBJECT
public:
    PaginaWeb(QWebEngineProfile *perfil, const Casa &casa, QObject *parent = nullptr);

    // The top-level window of the view showing `pagina`, if any.
    static QWidget *janelaDe(QWebEnginePage *pagina);

    // The refusal of a foreign page's messages is noted once per load.
    bool recusaAnotada = false;

Q_SIGNALS:
    // A link the person followed to an address outside: for the browser.
    void linkDeFora(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType tipo, bool principal) override;
    void javaScriptAlert(const QUrl &origem, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &origem, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &origem, const QString &msg, const QString &padrao, QString *resultado) override;
    QStringList chooseFiles(FileSelectionMode modo, const QStringList &antigos, const QStringList &tipos) override;

private:
    Casa casa_;
};
