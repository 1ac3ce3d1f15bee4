#pragma once
// Unpacks a pacote (a downloaded .tar.gz) with tar into a fresh folder under
// limits, for the server and editor packages and for the app's own build.
//
// tar prints each member's header (flushed) before writing its data, and the
// listing is counted while tar runs: a member that would take the unpacked
// total past the limit, one member too many, a kind of member a package never
// needs (devices, fifos, volume labels) or a name tar is not known to print
// stops tar before its data lands. tar gets the byte limit as its file-size
// limit too, dies with the app (parent-death signal) and is killed when the
// wait is abandoned. Any gzip tar GNU tar unpacks is taken, whatever made
// it, with or without entries for its folders.
//
// What tar wrote is checked apart (conferirArvore): only folders, regular
// files and links that stay inside.
#include <QCoroTask>
#include <QString>
#include <optional>

namespace ExtracaoDePacote {

struct Limites {
    qint64 bytes = 0;                   // unpacked total, and each file's size
    qint64 entradas = 200'000;          // members, folders made on the way included
    bool manterPermissoes = false;      // modes as archived, not masked by the umask
    bool recusarNomesAbsolutos = false; // a member named "/…" is refused, not unpacked inside
};

// What an extraction gave.
struct Saida {
    bool iniciou = false;
    QString erroDeInicio; // why tar could not run
    int codigo = 0;       // tar's exit status (-1 when it crashed with status 0)
    QString recusa;       // not empty: tar was stopped or what it wrote was refused
    bool passouDoLimite = false;    // stopped because the members went past `bytes`
    bool passouDasEntradas = false; // stopped at the member past `entradas`
    bool ok() const { return iniciou && codigo == 0 && recusa.isEmpty(); }
};

// The bound on what one package may unpack to: `teto`, and never more than
// leaves 256 MiB free on the disk of `pasta`.
qint64 limiteNoDisco(const QString &pasta, qint64 teto = qint64(2) << 30);

// /usr/bin/tar, else `tar` on the PATH; empty when there is none.
QString programaTar();

// Unpacks `arquivo` into the existing folder `destino` under `limites`.
QCoro::Task<Saida> extrair(QString arquivo, QString destino, Limites limites);

// What tar wrote into `raiz`, checked without following links: only folders,
// regular files and links that resolve to something inside `raiz`. Set-id
// bits are dropped. The reason for refusing, or nothing.
std::optional<QString> conferirArvore(const QString &raiz);

// The refusal of a member that is no file, folder or link.
QString textoEntradaEstranha();

} // namespace ExtracaoDePacote
