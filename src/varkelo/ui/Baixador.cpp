#include "varkelo/ui/Baixador.h"

#include "varkelo/EstadoVarkelo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

Baixador::Baixador(EstadoVarkelo *estado, QObject *parent) : QObject(parent), estado_(estado) {}

QString Baixador::nomeLivre(const QString &pasta, const QString &sugerido, const QSet<QString> &reservados)
{
    QString nome = QFileInfo(sugerido).fileName();
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        nome = QStringLiteral("download");
    const QDir d(pasta);
    const auto livre = [&](const QString &n) {
        return !QFileInfo::exists(d.filePath(n)) && !reservados.contains(d.filePath(n));
    };
    if (livre(nome))
        return nome;
    const int ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString base = ponto > 0 ? nome.left(ponto) : nome;
    const QString ext = ponto > 0 ? nome.mid(ponto) : QString();
    for (int n = 2;; ++n) {
        const QString candidato = base + QLatin1Char(' ') + QString::number(n) + ext;
        if (livre(candidato))
            return candidato;
    }
}

void Baixador::baixar(QWebEngineDownloadRequest *d)
{
    if (d->state() != QWebEngineDownloadRequest::DownloadRequested)
        return; // another page host already took it
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (pasta.isEmpty() || !QDir().mkpath(pasta)) {
        if (estado_)
            estado_->anotar(QStringLiteral("DOWNLOAD sem pasta de downloads: ") + d->suggestedFileName());
        d->cancel();
        return;
    }
    const QString nome = nomeLivre(pasta, d->suggestedFileName(), baixando_);
    const QString caminho = QDir(pasta).filePath(nome);
    baixando_.insert(caminho);
    connect(d, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, caminho] { baixando_.remove(caminho); });
    d->setDownloadDirectory(pasta);
    d->setDownloadFileName(nome);
    d->accept();
}
