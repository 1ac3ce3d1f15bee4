#pragma once
// Downloads of Varkelo's pages: each goes to the user's downloads folder
// under a name that no file there and no running download has, so nothing
// is ever overwritten. When one ends, a desktop notification says so (through
// the platform's Notificador) with an "Abrir pasta" action.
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

    // The notification for a download that ended: "Download concluído" or
    // "O download não terminou", the file's name, "Abrir pasta".
    static QString tituloDoFim(bool concluido);
    static QString acaoAbrirPasta() { return QStringLiteral("abrir-pasta"); }

Q_SIGNALS:
    // A download ended (for tests): where it went and whether it completed.
    void terminou(const QString &caminho, bool concluido);

private:
    QPointer<EstadoVarkelo> estado_;
    QSet<QString> baixando_;
};
