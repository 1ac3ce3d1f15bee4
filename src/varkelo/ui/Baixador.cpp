#include "varkelo/ui/Baixador.h"

#include "varkelo/EstadoVarkelo.h"

#include "plataforma/Notificador.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

namespace {
// The process's one notification client; "Abrir pasta" opens the folder
// named by the notification's key.
Notificador *notificador()
{
    static Notificador *n = [] {
        auto *novo = new Notificador(QStringLiteral("Varkelo"), QStringLiteral("varkelo"), qApp);
        QObject::connect(novo, &Notificador::acaoEscolhida, novo, [](const QString &chave, const QString &acao) {
            if (acao == Baixador::acaoAbrirPasta() || acao == QLatin1String("default"))
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(chave).absolutePath()));
        });
        return novo;
    }();
    return n;
}
} // namespace

Baixador::Baixador(EstadoVarkelo *estado, QObject *parent) : QObject(parent), estado_(estado) {}

QString Baixador::tituloDoFim(bool concluido)
{
    return concluido ? QStringLiteral("Download concluído") : QStringLiteral("O download não terminou");
}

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
    connect(d, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, d, caminho, nome, pasta] {
        baixando_.remove(caminho);
        const bool concluido = d->state() == QWebEngineDownloadRequest::DownloadCompleted;
        Notificador::Notificacao n;
        n.chave = caminho;
        n.titulo = tituloDoFim(concluido);
        n.corpo = concluido ? nome + QStringLiteral(" está na pasta ") + QDir(pasta).dirName() + QLatin1Char('.')
                            : nome + QStringLiteral(" foi interrompido antes do fim.");
        n.acoes = {{acaoAbrirPasta(), QStringLiteral("Abrir pasta")}};
        notificador()->mostrar(n);
        Q_EMIT terminou(caminho, concluido);
    });
    d->setDownloadDirectory(pasta);
    d->setDownloadFileName(nome);
    d->accept();
}
