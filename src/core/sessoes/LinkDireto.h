#pragma once
// The two direct addresses of this machine: by its local name over HTTPS on
// 1441 (what a phone with the server's certificate keeps as an app) and by
// its private IPv4 address over plain HTTP on 1440. No state: every value is
// worked out anew from the system on each call. The QR image of an address
// is drawn by the views (QrDoLink); the scale rule lives here.
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

struct LinkDireto {
    // The mDNS name plus ".local" (NomeLocal); none without a name.
    static std::optional<QString> nomeLocal();
    // The private IPv4 addresses of the interfaces that are up and not
    // loopback, in the system's order, duplicates kept.
    static QList<QString> ips();
    // "https://<nomeLocal>:1441/"; none without a local name.
    static std::optional<QString> urlNome();
    // "http://<first of ips>:1440/"; none without an address.
    static std::optional<QString> urlIp();

    // One address of one interface, as the system lists it.
    struct Entrada {
        QHostAddress endereco;
        bool ativa = false; // the interface is up
        bool loopback = false;
    };
    // The rule of `ips` over a given listing.
    static QList<QString> filtrar(const QList<Entrada> &entradas);
    // Whether an address text is shared: begins with "10." or "192.168.",
    // or lies in 172.16.0.0/12 (ehFaixa172).
    static bool ehPrivado(const QString &endereco);
    // The 172.16.0.0/12 test on the text: exactly four non-empty pieces,
    // the first "172", the second a decimal from 16 to 31 (sign allowed).
    static bool ehFaixa172(const QString &endereco);
    // The whole factor a QR of `largura` modules is scaled by for a side
    // of `lado` pixels: max(1, floor(lado / largura)).
    static int fatorDeEscala(int lado, int largura);
    // The address as a row shows it: every leading and trailing "/" removed.
    static QString semBarras(const QString &endereco);

    static constexpr int portaNome = 1441;
    static constexpr int portaIp = 1440;
};
