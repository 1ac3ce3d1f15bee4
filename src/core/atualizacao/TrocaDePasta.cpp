#include "core/atualizacao/TrocaDePasta.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

namespace TrocaDePasta {

bool existeSemSeguir(const QString &caminho)
{
    const QFileInfo fi(caminho);
    return fi.isSymLink() || fi.exists();
}

void remover(const QString &caminho)
{
    const QFileInfo fi(caminho);
    if (fi.isSymLink() || fi.isFile())
        QFile::remove(caminho);
    else if (fi.isDir())
        QDir(caminho).removeRecursively();
}

bool renomear(const QString &de, const QString &para)
{
    return ::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

bool gravarAtomico(const QString &caminho, const QByteArray &dados)
{
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(dados) != dados.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool copiarArvore(const QString &origem, const QString &destino)
{
    const QFileInfo fi(origem);
    if (fi.isSymLink())
        return QFile::link(fi.symLinkTarget().isEmpty() ? QFile::symLinkTarget(origem) : fi.symLinkTarget(), destino);
    if (fi.isFile())
        return QFile::copy(origem, destino);
    if (!fi.isDir() || !QDir().mkpath(destino))
        return false;
    const QDir d(origem);
    const auto filhos = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &nome : filhos) {
        if (!copiarArvore(d.filePath(nome), QDir(destino).filePath(nome)))
            return false;
    }
    return true;
}

namespace {

const QString kDiario = QStringLiteral("diario");
const QString kAntigo = QStringLiteral("antigo");

// True when <raiz>/<rel> can be created without passing through a link or a
// file standing in the way, and nothing (not even a dangling link) has that
// name yet.
bool caminhoLivre(const QString &raiz, const QString &rel)
{
    const QStringList partes = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString atual = raiz;
    for (qsizetype i = 0; i < partes.size(); ++i) {
        atual += QLatin1Char('/') + partes[i];
        const QFileInfo fi(atual);
        if (i + 1 == partes.size())
            return !existeSemSeguir(atual);
        if (fi.isSymLink() || (fi.exists() && !fi.isDir()))
            return false;
    }
    return false;
}

// The package's "data": its files go in only where the installation has none.
// Folders and files of the installation are never replaced, and a link that
// stands in the installation is never followed. Best effort.
void mesclarDados(const QString &origem, const QString &pasta)
{
    const QFileInfo raiz(origem);
    if (raiz.isSymLink() || !raiz.isDir())
        return;
    QDirIterator it(origem, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString arquivo = it.next();
        const QString rel = QStringLiteral("data/") + QDir(origem).relativeFilePath(arquivo);
        if (!caminhoLivre(pasta, rel))
            continue;
        const QString alvo = QDir(pasta).filePath(rel);
        if (QDir().mkpath(QFileInfo(alvo).absolutePath()) && caminhoLivre(pasta, rel))
            renomear(arquivo, alvo);
    }
}

struct ItemDaTroca {
    QString nome;
    bool existia = false;
};

QList<ItemDaTroca> lerDiario(const QString &separada)
{
    QFile f(QDir(separada).filePath(kDiario));
    QList<ItemDaTroca> itens;
    if (!f.open(QIODevice::ReadOnly))
        return itens;
    const QJsonArray a = QJsonDocument::fromJson(f.readAll()).array();
    for (const QJsonValue &v : a) {
        const QJsonObject o = v.toObject();
        const QString nome = o.value(QStringLiteral("nome")).toString();
        if (!nome.isEmpty() && !nome.contains(QLatin1Char('/')) && nome != QLatin1String(".")
            && nome != QLatin1String(".."))
            itens.append({nome, o.value(QStringLiteral("existia")).toBool()});
    }
    return itens;
}

// Puts back what a cut-short swap had set aside, and takes out what it had
// already brought in, then forgets the set-aside folder.
void desfazerTroca(const QString &separada, const QString &pasta)
{
    for (const ItemDaTroca &item : lerDiario(separada)) {
        const QString atual = QDir(pasta).filePath(item.nome);
        const QString antigo = QDir(separada).filePath(kAntigo + QLatin1Char('/') + item.nome);
        if (item.existia) {
            if (!existeSemSeguir(antigo))
                continue; // never moved aside: the installed one is the old one
            remover(atual);
            renomear(antigo, atual);
        } else {
            remover(atual);
        }
    }
    remover(separada);
}

} // namespace

std::optional<QString> trocarEntradas(const QString &preparo, const QString &pasta)
{
    QStringList nomes =
        QDir(preparo).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    nomes.removeAll(QStringLiteral("data"));
    for (const char *sempre : {"js", "css"}) {
        if (!nomes.contains(QLatin1String(sempre)))
            nomes.append(QLatin1String(sempre));
    }

    const QString modelo = QDir(QFileInfo(pasta).absolutePath()).filePath(QStringLiteral("servidor.velho-XXXXXX"));
    const QString separada = QString::fromLocal8Bit(::mkdtemp(QFile::encodeName(modelo).data()));
    if (separada.isEmpty() || !QDir().mkdir(QDir(separada).filePath(kAntigo)))
        return QStringLiteral("não consegui criar a pasta de troca ao lado do servidor");

    QJsonArray diario;
    QList<ItemDaTroca> itens;
    for (const QString &nome : nomes) {
        const ItemDaTroca item{nome, existeSemSeguir(QDir(pasta).filePath(nome))};
        itens.append(item);
        diario.append(QJsonObject{{QStringLiteral("nome"), nome}, {QStringLiteral("existia"), item.existia}});
    }
    if (!gravarAtomico(QDir(separada).filePath(kDiario), QJsonDocument(diario).toJson(QJsonDocument::Compact))) {
        remover(separada);
        return QStringLiteral("não consegui gravar o diário da troca");
    }

    for (const ItemDaTroca &item : itens) {
        const QString atual = QDir(pasta).filePath(item.nome);
        const QString novo = QDir(preparo).filePath(item.nome);
        const bool afastou =
            !item.existia || renomear(atual, QDir(separada).filePath(kAntigo + QLatin1Char('/') + item.nome));
        const bool trouxe = afastou && (!existeSemSeguir(novo) || renomear(novo, atual));
        if (!trouxe) {
            desfazerTroca(separada, pasta);
            return QStringLiteral("não consegui pôr a versão nova no lugar");
        }
    }
    // The commit: from here on the new package is the installation.
    QFile::remove(QDir(separada).filePath(kDiario));
    mesclarDados(QDir(preparo).filePath(QStringLiteral("data")), pasta);
    remover(separada);
    return std::nullopt;
}

void limparSobras(const QString &pasta)
{
    const QDir pai(QFileInfo(pasta).absolutePath());
    if (!pai.exists())
        return;
    const auto pastas =
        pai.entryList({QStringLiteral("servidor.velho-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &nome : pastas) {
        const QString separada = pai.filePath(nome);
        if (QFileInfo::exists(QDir(separada).filePath(kDiario)))
            desfazerTroca(separada, pasta);
        remover(separada);
    }
    const auto sobras = pai.entryList(
        {QStringLiteral("servidor.novo-*"), QStringLiteral("pacote-servidor-*"), QStringLiteral("pacote-editor-*")},
        QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &nome : sobras)
        remover(pai.filePath(nome));

    const QString editor = QDir(pasta).filePath(QStringLiteral("mirelune"));
    const QString editorVelho = QDir(pasta).filePath(QStringLiteral("mirelune.velho"));
    if (!existeSemSeguir(editor) && QFileInfo(editorVelho).isDir() && !QFileInfo(editorVelho).isSymLink())
        renomear(editorVelho, editor);
    remover(editorVelho);
    remover(QDir(pasta).filePath(QStringLiteral("mirelune.novo")));
}

std::optional<QString> trocarPasta(const QString &novo, const QString &atual)
{
    const QString velho = atual + QStringLiteral(".velho");
    remover(velho);
    if (existeSemSeguir(atual) && !renomear(atual, velho))
        return QStringLiteral("não consegui afastar a versão atual");
    if (!renomear(novo, atual)) {
        renomear(velho, atual); // the current one goes back
        return QStringLiteral("não consegui pôr a versão nova no lugar");
    }
    remover(velho);
    return std::nullopt;
}

} // namespace TrocaDePasta
