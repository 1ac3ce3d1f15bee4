#include "core/atualizacao/AssinaturaDoApp.h"

#include "core/atualizacao/PastaDoApp.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#ifndef QV_CHAVE_PUBLICA
#error "QV_CHAVE_PUBLICA (the trusted minisign public key) must be defined by the build"
#endif

namespace AssinaturaDoApp {

namespace {

bool sodiumPronto()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// The first line that is not a comment.
QByteArray linhaUtil(const QByteArray &texto, int *indice = nullptr)
{
    const QList<QByteArray> linhas = texto.split('\n');
    for (int i = 0; i < linhas.size(); ++i) {
        const QByteArray l = linhas[i].trimmed();
        if (!l.isEmpty() && !l.startsWith("untrusted comment:")) {
            if (indice)
                *indice = i;
            return l;
        }
    }
    return {};
}

QByteArray base64Estrito(const QByteArray &texto)
{
    const auto r = QByteArray::fromBase64Encoding(texto, QByteArray::AbortOnBase64DecodingErrors);
    return r ? *r : QByteArray();
}

struct Entrada {
    char tipo = 0;
    QByteArray modo;
    QByteArray valor;
};

bool listar(const QString &raiz, const QString &relativo, QList<QPair<QByteArray, Entrada>> &saida)
{
    const QDir d(relativo.isEmpty() ? raiz : QDir(raiz).filePath(relativo));
    const QStringList nomes =
        d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &nomeEntrada : nomes) {
        const QString rel = relativo.isEmpty() ? nomeEntrada : relativo + QLatin1Char('/') + nomeEntrada;
        if (relativo.isEmpty()
            && (nomeEntrada == QLatin1String(PastaDoApp::arquivoManifesto)
                || nomeEntrada == QLatin1String(PastaDoApp::arquivoAssinatura)))
            continue;
        if (rel.contains(QLatin1Char('\t')) || rel.contains(QLatin1Char('\n')))
            return false;
        const QString caminho = QDir(raiz).filePath(rel);
        const QByteArray c = QFile::encodeName(caminho);
        struct stat st {};
        if (::lstat(c.constData(), &st) != 0)
            return false;
        Entrada e;
        const QByteArray modo = QByteArray::number(st.st_mode & 07777, 8).rightJustified(4, '0');
        if (S_ISLNK(st.st_mode)) {
            QByteArray alvo(4096, '\0');
            const ssize_t n = ::readlink(c.constData(), alvo.data(), alvo.size());
            if (n < 0 || n >= alvo.size())
                return false;
            alvo.truncate(n);
            if (alvo.contains('\t') || alvo.contains('\n'))
                return false;
            e = {'l', "-", alvo};
        } else if (S_ISDIR(st.st_mode)) {
            e = {'d', modo, "-"};
        } else if (S_ISREG(st.st_mode)) {
            const auto h = sha256(caminho);
            if (!h)
                return false;
            e = {'f', modo, h->toLatin1()};
        } else {
            return false;
        }
        saida.append({rel.toUtf8(), e});
        if (e.tipo == 'd' && !listar(raiz, rel, saida))
            return false;
    }
    return true;
}

} // namespace

std::optional<ChavePublica> lerChavePublica(const QByteArray &texto)
{
    const QByteArray b = base64Estrito(linhaUtil(texto));
    if (b.size() != 42 || !b.startsWith("Ed"))
        return std::nullopt;
    return ChavePublica{b.mid(2, 8), b.mid(10, 32)};
}

const ChavePublica &chaveEmbutida()
{
    static const ChavePublica c = lerChavePublica(QByteArrayLiteral(QV_CHAVE_PUBLICA)).value_or(ChavePublica{});
    return c;
}

#ifndef QV_CHAVE_DEMO
#error "QV_CHAVE_DEMO (the demo minisign public key) must be defined by the build"
#endif

const ChavePublica &chaveDemo()
{
    static const ChavePublica c = lerChavePublica(QByteArrayLiteral(QV_CHAVE_DEMO)).value_or(ChavePublica{});
    return c;
}

bool ehChaveDemo(const ChavePublica &chave)
{
    return chave.id.size() == 8 && chave.id == chaveDemo().id && chave.chave == chaveDemo().chave;
}

QString descricaoDaChave(const ChavePublica &chave)
{
    if (ehChaveDemo(chave))
        return idDaChave(chave)
            + QString::fromUtf8(" (chave de demonstração: qualquer um pode assinar uma atualização com ela)");
    return idDaChave(chave);
}

QString idDaChave(const ChavePublica &chave)
{
    if (chave.id.size() != 8)
        return QStringLiteral("(nenhuma)");
    // minisign prints the 8 bytes as a little-endian number.
    QByteArray invertido = chave.id;
    std::reverse(invertido.begin(), invertido.end());
    return QString::fromLatin1(invertido.toHex().toUpper());
}

bool assinaturaConfere(const QByteArray &mensagem, const QByteArray &assinatura, const ChavePublica &chave)
{
    if (!sodiumPronto() || chave.id.size() != 8 || chave.chave.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // untrusted comment / signature / trusted comment / global signature
    QList<QByteArray> linhas;
    for (const QByteArray &l : assinatura.split('\n')) {
        const QByteArray t = l.trimmed();
        if (!t.isEmpty())
            linhas.append(t);
    }
    int i = 0;
    if (i < linhas.size() && linhas[i].startsWith("untrusted comment:"))
        ++i;
    if (linhas.size() != i + 3)
        return false;
    const QByteArray sig = base64Estrito(linhas[i]);
    static const QByteArray prefixo("trusted comment: ");
    if (!linhas[i + 1].startsWith(prefixo))
        return false;
    // The trusted comment is signed as written, without the prefix.
    QByteArray comentario;
    for (const QByteArray &l : assinatura.split('\n')) {
        if (l.startsWith(prefixo)) {
            comentario = l.mid(prefixo.size());
            if (comentario.endsWith('\r'))
                comentario.chop(1);
            break;
        }
    }
    const QByteArray global = base64Estrito(linhas[i + 2]);
    if (sig.size() != 2 + 8 + crypto_sign_BYTES || global.size() != crypto_sign_BYTES)
        return false;
    const QByteArray algoritmo = sig.left(2);
    if (sig.mid(2, 8) != chave.id)
        return false;
    const auto *pk = reinterpret_cast<const unsigned char *>(chave.chave.constData());
    const auto *assinaturaCrua = reinterpret_cast<const unsigned char *>(sig.constData() + 10);

    if (algoritmo == "ED") {
        // Pre-hashed: the signature covers BLAKE2b-512 of the message.
        unsigned char resumo[crypto_generichash_BYTES_MAX];
        crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char *>(mensagem.constData()),
                           size_t(mensagem.size()), nullptr, 0);
        if (crypto_sign_verify_detached(assinaturaCrua, resumo, sizeof resumo, pk) != 0)
            return false;
    } else if (algoritmo == "Ed") {
        if (crypto_sign_verify_detached(assinaturaCrua, reinterpret_cast<const unsigned char *>(mensagem.constData()),
                                        size_t(mensagem.size()), pk)
            != 0)
            return false;
    } else {
        return false;
    }
    const QByteArray coberto = sig.mid(10) + comentario;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(global.constData()),
                                       reinterpret_cast<const unsigned char *>(coberto.constData()),
                                       size_t(coberto.size()), pk)
        == 0;
}

std::optional<QByteArray> manifestoDe(const QString &pasta)
{
    QList<QPair<QByteArray, Entrada>> entradas;
    if (!listar(pasta, QString(), entradas))
        return std::nullopt;
    std::sort(entradas.begin(), entradas.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArray t;
    for (const auto &[caminho, e] : entradas)
        t += QByteArray(1, e.tipo) + '\t' + e.modo + '\t' + e.valor + '\t' + caminho + '\n';
    return t;
}

namespace {

// The manifest's entries by path; none when a line is malformed or repeated.
std::optional<QHash<QByteArray, Entrada>> lerManifesto(const QByteArray &manifesto)
{
    QHash<QByteArray, Entrada> esperado;
    for (const QByteArray &l : manifesto.split('\n')) {
        if (l.isEmpty())
            continue;
        const QList<QByteArray> c = l.split('\t');
        if (c.size() != 4 || c[0].size() != 1 || c[3].isEmpty() || esperado.contains(c[3]))
            return std::nullopt;
        esperado.insert(c[3], Entrada{c[0][0], c[1], c[2]});
    }
    return esperado;
}

} // namespace

TamanhoDeclarado tamanhoDeclarado(const QByteArray &manifesto, const std::optional<QByteArray> &tamanhos)
{
    using C = TamanhoDeclarado::Caso;
    const auto entradas = lerManifesto(manifesto);
    const QByteArray nomeLista(PastaDoApp::arquivoTamanhos);
    if (!entradas)
        return {C::invalida};
    const auto lista = entradas->constFind(nomeLista);
    if (lista == entradas->cend())
        return {C::semLista};
    if (!tamanhos || lista->tipo != 'f' || !sodiumPronto())
        return {C::invalida};
    unsigned char resumo[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(resumo, reinterpret_cast<const unsigned char *>(tamanhos->constData()),
                       static_cast<unsigned long long>(tamanhos->size()));
    if (QByteArray(reinterpret_cast<const char *>(resumo), sizeof resumo).toHex() != lista->valor)
        return {C::invalida};

    QHash<QByteArray, qint64> porCaminho;
    for (const QByteArray &l : tamanhos->split('\n')) {
        if (l.isEmpty())
            continue;
        const qsizetype tab = l.indexOf('\t');
        bool ok = false;
        const qint64 n = tab > 0 ? l.left(tab).toLongLong(&ok) : -1;
        if (!ok || n < 0 || porCaminho.contains(l.mid(tab + 1)))
            return {C::invalida};
        porCaminho.insert(l.mid(tab + 1), n);
    }
    TamanhoDeclarado d{C::ok, tamanhos->size(), entradas->size()};
    for (auto it = entradas->cbegin(); it != entradas->cend(); ++it) {
        if (it->tipo != 'f' || it.key() == nomeLista)
            continue;
        const auto n = porCaminho.constFind(it.key());
        if (n == porCaminho.cend() || *n > (qint64(1) << 40) - d.bytes)
            return {C::invalida};
        d.bytes += *n;
    }
    return d;
}

bool pastaConfere(const QString &pasta, const ChavePublica &chave)
{
    QFile m(QDir(pasta).filePath(QLatin1String(PastaDoApp::arquivoManifesto)));
    QFile a(QDir(pasta).filePath(QLatin1String(PastaDoApp::arquivoAssinatura)));
    if (!m.open(QIODevice::ReadOnly) || !a.open(QIODevice::ReadOnly))
        return false;
    const QByteArray manifesto = m.readAll();
    if (!assinaturaConfere(manifesto, a.read(64 * 1024), chave))
        return false;

    const auto lido = lerManifesto(manifesto);
    if (!lido)
        return false;
    const QHash<QByteArray, Entrada> &esperado = *lido;
    QList<QPair<QByteArray, Entrada>> real;
    if (!listar(pasta, QString(), real) || real.size() != esperado.size())
        return false;
    for (const auto &[caminho, e] : real) {
        const auto it = esperado.constFind(caminho);
        if (it == esperado.cend() || it->tipo != e.tipo || it->modo != e.modo || it->valor != e.valor)
            return false;
    }
    return true;
}

std::optional<QString> sha256(const QString &arquivo)
{
    QFile f(arquivo);
    if (!sodiumPronto() || !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    constexpr qint64 pedaco = 4 * 1024 * 1024;
    QByteArray buffer(pedaco, Qt::Uninitialized);
    crypto_hash_sha256_state estado;
    crypto_hash_sha256_init(&estado);
    for (;;) {
        const qint64 n = f.read(buffer.data(), pedaco);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        crypto_hash_sha256_update(&estado, reinterpret_cast<const unsigned char *>(buffer.constData()),
                                  static_cast<unsigned long long>(n));
    }
    unsigned char resumo[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&estado, resumo);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(resumo), sizeof resumo).toHex());
}

} // namespace AssinaturaDoApp
