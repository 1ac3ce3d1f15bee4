#include "core/supervisao/TokenStore.h"

#include "core/supervisao/AjustesQuilvo.h"
#include "plataforma/Ajustes.h"
#include "core/supervisao/KeychainStore.h"
#include "plataforma/Plataforma.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int tentativasLeitura = 5;
int pausaLeituraMs = 1000;

void esperar(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

// A protected read that tells "no item" from "no service": while the service
// is absent or locked it is asked again a few times before giving up.
KeychainStore::Leitura lerProtegido()
{
    KeychainStore::Leitura l = KeychainStore::lerDetalhado();
    for (int i = 1; i < tentativasLeitura && l.situacao == KeychainStore::Situacao::semServico; ++i) {
        esperar(pausaLeituraMs);
        l = KeychainStore::lerDetalhado();
    }
    return l;
}

} // namespace

bool TokenStore::modoProtegido()
{
    AjustesQuilvo s;
    return Ajustes::booleano(s, ChaveDeAjuste::tokenNoKeychain).value_or(false);
}

void TokenStore::definirTentativasDeLeitura(int tentativas, int pausaMs)
{
    tentativasLeitura = qMax(1, tentativas);
    pausaLeituraMs = qMax(0, pausaMs);
}

QString TokenStore::ler()
{
    if (modoProtegido()) {
        const KeychainStore::Leitura l = lerProtegido();
        return l.situacao == KeychainStore::Situacao::achou ? l.token : QString();
    }

    // Only a small regular file is a token file: a FIFO or a device put
    // there must not hold start-up, nor a huge file fill the memory.
    if (const std::optional<QByteArray> bytes =
            Plataforma::lerArquivoPequeno(Plataforma::arquivoToken(), limiteDoArquivo)) {
        const QString t = QString::fromUtf8(*bytes).trimmed();
        if (!t.isEmpty())
            return t;
    }

    // A token left in the Secret Service while in file mode moves back to
    // the file. The item goes only once the file really holds the token.
    const KeychainStore::Leitura l = KeychainStore::lerDetalhado();
    if (l.situacao == KeychainStore::Situacao::achou && !l.token.isEmpty()) {
        if (gravarNoArquivo(l.token))
            KeychainStore::apagar();
        return l.token;
    }
    return QString();
}

void TokenStore::salvar(const QString &token)
{
    if (!modoProtegido()) {
        gravarNoArquivo(token);
        return;
    }
    if (!token.isEmpty())
        KeychainStore::salvar(token);
    else
        KeychainStore::apagar();
}

bool TokenStore::gravarNoArquivo(const QString &token)
{
    const QString alvo = Plataforma::arquivoToken();
    if (token.isEmpty()) {
        QFile::remove(alvo);
        return !QFileInfo::exists(alvo);
    }
    QDir().mkpath(QFileInfo(alvo).absolutePath());

    // mkstemp creates the staging file with mode 0600, so the token is never
    // readable by others, not even before the rename.
    QByteArray modelo = QFile::encodeName(alvo + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
        return false;
    const QByteArray dados = token.toUtf8();
    bool ok = true;
    qsizetype escrito = 0;
    while (ok && escrito < dados.size()) {
        const ssize_t n = ::write(fd, dados.constData() + escrito, size_t(dados.size() - escrito));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            escrito += n;
    }
    ok = ok && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(modelo.constData(), QFile::encodeName(alvo).constData()) == 0;
    if (!ok) {
        ::unlink(modelo.constData());
        return false;
    }
    ::chmod(QFile::encodeName(alvo).constData(), 0600);
    return true;
}

namespace {
void gravarModo(bool protegido)
{
    AjustesQuilvo s;
    s.setValue(ChaveDeAjuste::tokenNoKeychain, protegido);
    s.sync();
}
} // namespace

void TokenStore::concluirProtecao()
{
    gravarModo(true);
    QFile::remove(Plataforma::arquivoToken());
}

std::optional<QString> TokenStore::voltarAoArquivo(const QString &token)
{
    if (!gravarNoArquivo(token))
        return QString::fromUtf8("Não consegui gravar o arquivo do token; ele continua no chaveiro do sistema.");
    gravarModo(false);
    // The keyring copy goes without waiting: a locked keyring may ask for
    // its password, and the file already holds the token.
    KeychainStore::apagarEmSegundoPlano();
    return std::nullopt;
}
