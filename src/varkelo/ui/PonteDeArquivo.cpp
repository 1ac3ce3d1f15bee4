#include "varkelo/ui/PonteDeArquivo.h"

#include "plataforma/PastaPrivada.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>

namespace PonteDeArquivo {

QString pastaDaCopia() { return PastaPrivada::caminho(QStringLiteral("Varkelo-copia")); }

std::optional<QString> destinoDaCopia(const QString &pasta, const QString &nome)
{
    QString n = nome;
    n.replace(QLatin1Char('/'), QLatin1Char('-'));
    n = QFileInfo(n).fileName();
    if (pasta.isEmpty() || n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QChar(0)))
        return std::nullopt;
    const QString alvo = QDir::cleanPath(QDir(pasta).filePath(n));
    if (QFileInfo(alvo).absolutePath() != QDir::cleanPath(QFileInfo(pasta).absoluteFilePath()))
        return std::nullopt;
    return alvo;
}

bool copiar(const QString &nome, const QByteArray &bytes)
{
    const QString pasta = pastaDaCopia();
    const std::optional<QString> alvo = destinoDaCopia(pasta, nome);
    // Only one copied file at a time. The folder is the user's own; a link
    // planted in its place is replaced, never followed, and emptying it
    // never leaves it.
    if (!alvo || !PastaPrivada::preparar(pasta) || !PastaPrivada::esvaziar(pasta))
        return false;
    QSaveFile f(*alvo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return false;
    QClipboard *cb = QGuiApplication::clipboard();
    const QUrl url = QUrl::fromLocalFile(*alvo);
    auto *mime = new QMimeData;
    mime->setUrls({url});
    mime->setText(url.toString());
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    cb->clear();
    cb->setMimeData(mime);
    const QMimeData *lido = cb->mimeData();
    return lido && lido->hasUrls() && lido->urls().value(0) == url;
}

bool atender(const QJsonObject &pedido)
{
    const QString acao =
        pedido.value(QStringLiteral("acao")).isString() ? pedido.value(QStringLiteral("acao")).toString() : QString();
    const QString nome = pedido.value(QStringLiteral("nome")).isString()
        ? pedido.value(QStringLiteral("nome")).toString()
        : QStringLiteral("arquivo.pdf");
    bool ok = false;
    if (acao == QLatin1String("copiar")) {
        const QJsonValue dados = pedido.value(QStringLiteral("dados"));
        std::optional<QByteArray> bytes;
        // The length is checked before anything is decoded, and the text's
        // UTF-16 copy is gone before the bytes are.
        QByteArray latin1;
        bool cabe = false;
        if (dados.isString()) {
            const QString texto = dados.toString();
            cabe = texto.size() <= maxBase64DaCopia;
            if (cabe)
                latin1 = texto.toLatin1();
        }
        if (cabe) {
            auto r = QByteArray::fromBase64Encoding(std::move(latin1), QByteArray::AbortOnBase64DecodingErrors);
            // toLatin1 turns anything beyond Latin-1 into '?', which is no Base64 either.
            if (r && r.decoded.size() <= maxBytesDaCopia)
                bytes = std::move(r.decoded);
        }
        ok = bytes && copiar(nome, *bytes);
    }
    return ok;
}

} // namespace PonteDeArquivo
