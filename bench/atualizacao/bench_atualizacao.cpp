// The self-updater's figures:
//  1. SHA-256 of a 256 MB file (4 MiB chunks) against `sha256sum` on the same
//     file, best of three each, and the peak RSS growth while hashing.
//  2. The whole check of a realistic release (the installed Quilvo and
//     Varkelo, stripped by scripts/publicar, and a 400-file server seed; a
//     Linux release carries no Node runtime) published to the cloud
//     stand-in: download over loopback, digest, manifest and signature,
//     bounded unpacking, version, folder against its manifest. The sizes of
//     the self-update archive, its symbols archive and the stripped
//     executables.
//  3. The signature and manifest check alone on the staged folder.
//  4. The Debian package (cpack, stripped) and its -dbgsym package: sizes.
//
//   bench_atualizacao          (run from anywhere; builds nothing itself)
#include "Ambiente.h"
#include "core/atualizacao/AssinaturaDoApp.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "Esperar.h"
#include "MemoriaDoProcesso.h"
#include "NuvemDeTeste.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void arquivoAleatorio(const QString &caminho, qint64 mb)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < mb; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bloco.data()), bloco.size() / 4);
        f.write(bloco);
    }
}

int rodar(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(programa, args);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    Ambiente::isolar();
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;

    // 1. digest
    const QString grande = tmp.filePath("grande.bin");
    arquivoAleatorio(grande, 256);
    double melhorSistema = 1e9, melhorNosso = 1e9;
    qint64 picoAntes = 0, picoDepois = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        rodar("sha256sum", {grande});
        melhorSistema = std::min(melhorSistema, t.nsecsElapsed() / 1e9);
        zerarPico();
        picoAntes = statusKiB("VmHWM");
        t.restart();
        const auto r = AssinaturaDoApp::sha256(grande);
        melhorNosso = std::min(melhorNosso, t.nsecsElapsed() / 1e9);
        picoDepois = statusKiB("VmHWM");
        if (!r)
            return 1;
    }
    std::printf("sha256 de 256 MB: nosso %.3f s (%.0f MB/s), sha256sum %.3f s (%.0f MB/s): %.0f %% da velocidade do "
                "sha256sum\n",
                melhorNosso, 256 / melhorNosso, melhorSistema, 256 / melhorSistema, 100 * melhorSistema / melhorNosso);
    std::printf("pico de RSS durante o hash: +%lld KiB (antes %lld KiB)\n", picoDepois - picoAntes, picoAntes);
    QFile::remove(grande);

    // 2. a realistic app folder, published and checked end to end
    const QString prefixo = tmp.filePath("prefixo");
    if (rodar("cmake", {"--install", QV_BUILD_DIR, "--prefix", prefixo}) != 0)
        return 1;
    const QString modelo = prefixo + "/lib/quilvo/Quilvo";
    for (int i = 0; i < 400; ++i) {
        const QString f =
            modelo + QString("/recursos/servidor/node_modules/pacote%1/index.js").arg(i % 40, 2, 10, QChar('0'));
        QDir().mkpath(QFileInfo(f).absolutePath());
        QFile arq(QFileInfo(f).absolutePath() + QString("/m%1.js").arg(i));
        arq.open(QIODevice::WriteOnly);
        arq.write(QByteArray(2000 + i * 37 % 9000, 'a' + i % 26));
    }
    NuvemDeTeste nuvem;
    if (!nuvem.iniciar({"--downloads", tmp.filePath("downloads")}))
        return 1;
    const QJsonObject r = nuvem.controlar("publicar", {{"versao", 6}, {"nome", "2.6 (6)"}, {"app", modelo}});
    if (r.isEmpty())
        return 1;
    const qint64 tamanhoArquivo = QFileInfo(tmp.filePath("downloads/Quilvo-6-x86_64.tar.gz")).size();
    const qint64 tamanhoSimbolos = QFileInfo(tmp.filePath("downloads/Quilvo-6-x86_64-simbolos.tar.gz")).size();
    int arquivos = 0;
    qint64 bytes = 0;
    for (QDirIterator it(modelo, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        ++arquivos;
        bytes += it.fileInfo().size();
    }

    double melhorCompleta = 1e9, melhorAssinatura = 1e9;
    for (int i = 0; i < 3; ++i) {
        AtualizadorApp::Opcoes o;
        o.pastaDoApp = tmp.filePath(QString("instalado%1/Quilvo").arg(i));
        o.espera = tmp.filePath(QString("espera%1").arg(i));
        o.nuvem = QUrl(nuvem.url());
        AtualizadorApp a(o);
        QElapsedTimer t;
        t.start();
        esperar(a.verificar(), 120000);
        melhorCompleta = std::min(melhorCompleta, t.nsecsElapsed() / 1e9);
        if (a.etapa().caso != Etapa::Caso::semPermissao && a.etapa().caso != Etapa::Caso::pronta) {
            std::printf("a checagem falhou: %s\n", qPrintable(a.etapa().texto));
            return 1;
        }
        t.restart();
        const bool ok = AssinaturaDoApp::pastaConfere(a.appEmEspera());
        melhorAssinatura = std::min(melhorAssinatura, t.nsecsElapsed() / 1e9);
        if (!ok)
            return 1;
    }
    const QString publicado = tmp.filePath("espera0/Quilvo");
    std::printf("app de %d arquivos, %.1f MB antes de tirar os símbolos\n", arquivos, bytes / 1048576.0);
    std::printf("arquivo de autoatualização: %.2f MB (símbolos à parte: %.2f MB); quilvo %.2f MB, varkelo %.2f MB\n",
                tamanhoArquivo / 1048576.0, tamanhoSimbolos / 1048576.0,
                QFileInfo(publicado + "/quilvo").size() / 1048576.0,
                QFileInfo(publicado + "/recursos/Varkelo/varkelo").size() / 1048576.0);
    std::printf("checagem completa (baixar, digest, manifesto e assinatura, desempacotar com limite, versão, "
                "pasta contra o manifesto): %.3f s (meta < 1 s)\n",
                melhorCompleta);
    std::printf("só assinatura e manifesto: %.0f ms (meta < 300 ms)\n", melhorAssinatura * 1000);

    // 4. the Debian package
    const QString deb = tmp.filePath("deb");
    QDir().mkpath(deb);
    if (rodar("cpack", {"-G", "DEB", "-B", deb, "--config", QString(QV_BUILD_DIR) + "/CPackConfig.cmake"}) != 0)
        return 1;
    for (const QString &nome : QDir(deb).entryList({"*.deb", "*.ddeb"}, QDir::Files))
        std::printf("%s: %.2f MB\n", qPrintable(nome), QFileInfo(deb + "/" + nome).size() / 1048576.0);
    return 0;
}
