#include "core/sessoes/LinkDireto.h"

#include "plataforma/NomeLocal.h"

#include <QNetworkInterface>
#include <QStringList>

std::optional<QString> LinkDireto::nomeLocal() { return NomeLocal::nome(); }

QList<QString> LinkDireto::ips()
{
    QList<Entrada> entradas;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const QNetworkInterface::InterfaceFlags f = i.flags();
        for (const QNetworkAddressEntry &e : i.addressEntries())
            entradas.append({e.ip(), f.testFlag(QNetworkInterface::IsUp), f.testFlag(QNetworkInterface::IsLoopBack)});
    }
    return filtrar(entradas);
}

std::optional<QString> LinkDireto::urlNome()
{
    const std::optional<QString> nome = nomeLocal();
    if (!nome)
        return std::nullopt;
    return QStringLiteral("https://%1:%2/").arg(*nome).arg(portaNome);
}

std::optional<QString> LinkDireto::urlIp()
{
    const QList<QString> lista = ips();
    if (lista.isEmpty())
        return std::nullopt;
    return QStringLiteral("http://%1:%2/").arg(lista.first()).arg(portaIp);
}

QList<QString> LinkDireto::filtrar(const QList<Entrada> &entradas)
{
    QList<QString> r;
    for (const Entrada &e : entradas) {
        if (e.endereco.protocol() != QAbstractSocket::IPv4Protocol || !e.ativa || e.loopback)
            continue;
        bool ok = false;
        e.endereco.toIPv4Address(&ok);
        if (!ok)
            continue;
        const QString texto = e.endereco.toString();
        if (ehPrivado(texto))
            r.append(texto);
    }
    return r;
}

bool LinkDireto::ehPrivado(const QString &endereco)
{
    return endereco.startsWith(QLatin1String("10.")) || endereco.startsWith(QLatin1String("192.168."))
        || ehFaixa172(endereco);
}

bool LinkDireto::ehFaixa172(const QString &endereco)
{
    const QStringList pedacos = endereco.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pedacos.size() != 4 || pedacos.at(0) != QLatin1String("172"))
        return false;
    bool ok = false;
    const int segundo = pedacos.at(1).toInt(&ok, 10);
    return ok && segundo >= 16 && segundo <= 31;
}

int LinkDireto::fatorDeEscala(int lado, int largura)
{
    if (largura <= 0)
        return 1;
    return std::max(1, lado / largura);
}

QString LinkDireto::semBarras(const QString &endereco)
{
    qsizetype i = 0, j = endereco.size();
    while (i < j && endereco.at(i) == QLatin1Char('/'))
        ++i;
    while (j > i && endereco.at(j - 1) == QLatin1Char('/'))
        --j;
    return endereco.mid(i, j - i);
}
