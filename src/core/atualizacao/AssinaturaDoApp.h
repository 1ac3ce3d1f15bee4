#pragma once
// What stands for a code signature on an app folder: the folder carries a
// manifest of every entry ("MANIFESTO": relative path, mode, SHA-256; folders
// by mode; symbolic links by target) and a detached minisign signature of it
// ("MANIFESTO.minisig"). A folder is genuine when the signature verifies with
// the public key built into this program (key id checked, the global
// signature over the trusted comment checked) and the folder matches the
// manifest exactly: nothing missing, extra, changed or with another mode.
//
// Manifest lines, one per entry, fields separated by tabs:
//   f <mode, 4 octal digits> <sha256, lower-case hex> <path>
//   d <mode> - <path>
//   l - <target> <path>
// Paths are relative to the folder, "/"-separated; the manifest and its
// signature are not listed. scripts/publicar writes it.
//
// The unpacked size: a published folder also holds "TAMANHOS", one line per
// regular file but itself ("<bytes>\t<path>"), listed in the manifest like
// any file, so its digest is signed with it. (The manifest's own lines keep
// their four fields: the Quilvos already installed read them strictly.) A
// folder published before that has no such file and declares no size.
#include <QByteArray>
#include <QString>
#include <optional>

namespace AssinaturaDoApp {

struct ChavePublica {
    QByteArray id;    // 8 bytes, as minisign stores them
    QByteArray chave; // 32 bytes of Ed25519 public key
};

// A minisign public key: the whole ".pub" file or its base64 line alone.
std::optional<ChavePublica> lerChavePublica(const QByteArray &texto);
// The key this program trusts, chosen when the project was configured.
const ChavePublica &chaveEmbutida();
// The key id the way minisign prints it (16 upper-case hex digits).
QString idDaChave(const ChavePublica &chave);
// The demo key of the cloud stand-in, whose private half lies in the
// repository: anyone can sign with it.
const ChavePublica &chaveDemo();
bool ehChaveDemo(const ChavePublica &chave);
// How "--version" names a trusted key: its id, and for the demo key a
// warning that anyone can sign with it.
QString descricaoDaChave(const ChavePublica &chave);

// The minisign signature (".minisig" text) of `mensagem` is valid for `chave`.
bool assinaturaConfere(const QByteArray &mensagem, const QByteArray &assinatura, const ChavePublica &chave);

// The manifest of a folder as it is on disk; none when the folder holds an
// entry that cannot be listed (device, socket, unreadable file, a tab or line
// feed in a name).
std::optional<QByteArray> manifestoDe(const QString &pasta);

// What a signed manifest declares about the unpacked folder.
struct TamanhoDeclarado {
    enum class Caso {
        semLista, // the manifest lists no size list (published before sizes were)
        invalida, // listed, but missing, changed or not covering every file
        ok,
    };
    Caso caso = Caso::semLista;
    qint64 bytes = 0;    // every file listed, the size list included
    qint64 entradas = 0; // entries the manifest lists
};
// `tamanhos`: the size list's text, none when it was not found.
TamanhoDeclarado tamanhoDeclarado(const QByteArray &manifesto, const std::optional<QByteArray> &tamanhos);

// The folder's signature verifies and the folder matches its manifest.
bool pastaConfere(const QString &pasta, const ChavePublica &chave = chaveEmbutida());

// SHA-256 of a file streamed in 4 MiB chunks, as 64 lower-case hex digits;
// none when it cannot be read.
std::optional<QString> sha256(const QString &arquivo);

} // namespace AssinaturaDoApp
