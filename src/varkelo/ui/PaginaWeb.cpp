#include "varkelo/ui/PaginaWeb.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

QMessageBox *alerta(QWidget *pai, const QString &texto)
{
    auto *m = new QMessageBox(pai);
    m->setWindowTitle(QStringLiteral("Varkelo"));
    m->setText(texto);
    m->setIcon(QMessageBox::NoIcon);
    m->setAttribute(Qt::WA_DeleteOnClose, false);
    return m;
}

} // namespace

QWebEngineProfile *perfilVarkelo(bool bancada)
{
    static QPointer<QWebEngineProfile> perfil;
    if (!perfil) {
        perfil = bancada ? new QWebEngineProfile(qApp) : new QWebEngineProfile(QStringLiteral("Varkelo"), qApp);
        perfil->setHttpUserAgent(perfil->httpUserAgent() + QStringLiteral(" VarkeloApp/1.0 Safari/605.1.15"));
        if (!bancada)
            perfil->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    return perfil;
}

QWidget *PaginaWeb::janelaDe(QWebEnginePage *pagina)
{
    if (!pagina)
        return nullptr;
    if (auto *v = qobject_cast<QWebEngineView *>(QWebEngineView::forPage(pagina)))
        return v->window();
    return nullptr;
}

PaginaWeb::PaginaWeb(QWebEngineProfile *perfil, const Casa &casa, QObject *parent)
    : QWebEnginePage(perfil, parent),
      casa_(casa)
{}

bool PaginaWeb::acceptNavigationRequest(const QUrl &url, NavigationType tipo, bool principal)
{
    // Only a link the person followed leaves for the browser; scripted
    // navigations, redirects, forms and reloads stay, whatever the host.
    if (tipo != NavigationTypeLinkClicked || casa_.contem(url))
        return true;
    if (!principal) {
        Q_EMIT linkDeFora(url);
        return false;
    }
    // The engine reports scripted navigations as link clicks too. Hold this
    // one and ask the page whether the person just activated a link to it:
    // then it goes to the browser, otherwise it loads here.
    QPointer<PaginaWeb> eu(this);
    runJavaScript(QStringLiteral("(function () { var c = window.__varkeloClique; "
                                 "return c && Date.now() - c.quando < 3000 ? c.href : ''; })()"),
                  [eu, url](const QVariant &href) {
                      if (!eu)
                          return;
                      if (QUrl(href.toString()).adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment)) {
                          eu->runJavaScript(QStringLiteral("window.__varkeloClique = null"));
                          Q_EMIT eu->linkDeFora(url);
                      } else {
                          eu->load(url);
                      }
                  });
    return false;
}

void PaginaWeb::javaScriptAlert(const QUrl &, const QString &msg)
{
    QMessageBox *m = alerta(janelaDe(this), msg);
    m->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    m->exec();
    delete m;
}

bool PaginaWeb::javaScriptConfirm(const QUrl &, const QString &msg)
{
    QMessageBox *m = alerta(janelaDe(this), msg);
    QAbstractButton *ok = m->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    m->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    m->exec();
    const bool sim = m->clickedButton() == ok;
    delete m;
    return sim;
}

bool PaginaWeb::javaScriptPrompt(const QUrl &, const QString &msg, const QString &padrao, QString *resultado)
{
    QInputDialog d(janelaDe(this));
    d.setWindowTitle(QStringLiteral("Varkelo"));
    d.setLabelText(msg);
    d.setTextValue(padrao);
    d.setOkButtonText(QStringLiteral("OK"));
    d.setCancelButtonText(QStringLiteral("Cancelar"));
    if (auto *campo = d.findChild<QLineEdit *>())
        campo->setMinimumSize(260, 24);
    if (d.exec() != QDialog::Accepted)
        return false;
    *resultado = d.textValue();
    return true;
}

QStringList PaginaWeb::chooseFiles(FileSelectionMode modo, const QStringList &, const QStringList &)
{
    QFileDialog d(janelaDe(this));
    switch (modo) {
    case FileSelectOpenMultiple: d.setFileMode(QFileDialog::ExistingFiles); break;
    case FileSelectUploadFolder: d.setFileMode(QFileDialog::Directory); break;
    case FileSelectSave: d.setAcceptMode(QFileDialog::AcceptSave); break;
    default: d.setFileMode(QFileDialog::ExistingFile); break;
    }
    if (d.exec() != QDialog::Accepted)
        return {};
    return d.selectedFiles();
}
