#pragma once
// Downloads of Varkelo's pages: each goes to the user's downloads folder
// under a name that no file there and no running download has, so nothing
// is ever overwritten.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class EstadoVarkelo;
class QWebEngineDownloadRequest;

class Baixador : public QObject {
    Q_OBJECT
public:
    explicit Baixador(EstadoVarkelo *estado, QObject *parent = nullptr);

    // "relatorio.pdf", then "relatorio 2.pdf", "relatorio 3.pdf"... free in
    // `pasta` and not in `reservados`.
    static QString nomeLivre(const QString &pasta, const QString &sugerido, const QSet<QString> &reservados = {});
    // Takes a download the profile offers, unless another page host did.
    void baixar(QWebEngineDownloadRequest *d);

private:
    QPointer<EstadoVarkelo> estado_;
    QSet<QString> baixando_;
};
