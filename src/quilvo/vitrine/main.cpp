// vitrine: screenshots of Quilvo's main window against a running server.
//
//   vitrine --saida PASTA --url http://127.0.0.1:1440 --token TOKEN
//           [--tema ID]... [--diario ARQUIVO] [--so PREFIXO,...]
//
// Runs in workbench mode (it never starts or stops a server and writes no
// settings). Without --tema it renders "theme-apple-dark" and
// "theme-apple-light". --diario loads the server's output lines from a file
// into the diary.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include "core/supervisao/AppState.h"
#include "core/supervisao/ServerProcess.h"
#include "ondrel/OndrelFontes.h"
#include "ondrel/TemasCatalogo.h"
#include "quilvo/vitrine/Vitrine.h"
#include "plataforma/Idioma.h"

int main(int argc, char **argv)
{
    // Screenshots show views at rest: without motion every transition lands
    // at once, so no shot catches a count or a fade halfway.
    if (qEnvironmentVariableIsEmpty("ONDREL_REDUZIR_MOVIMENTO"))
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
    QApplication app(argc, argv);
    Idioma::portugues();
    QApplication::setOrganizationName(QStringLiteral("Quilvo"));
    QApplication::setApplicationName(QStringLiteral("Quilvo"));
    OndrelFontes::registrar();

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("saida"), QStringLiteral("Pasta dos PNGs."), QStringLiteral("pasta")});
    args.addOption({QStringLiteral("url"), QStringLiteral("Endereço do servidor."), QStringLiteral("url")});
    args.addOption({QStringLiteral("token"), QStringLiteral("Token de acesso."), QStringLiteral("token")});
    args.addOption({QStringLiteral("tema"), QStringLiteral("Tema (repetível)."), QStringLiteral("id")});
    args.addOption({QStringLiteral("diario"), QStringLiteral("Linhas do diário."), QStringLiteral("arquivo")});
    args.addOption({QStringLiteral("so"), QStringLiteral("Só as telas extras com estes prefixos (vírgulas)."),
                    QStringLiteral("prefixos")});
    args.process(app);

    QTextStream err(stderr), out(stdout);
    if (!args.isSet(QStringLiteral("saida")) || !args.isSet(QStringLiteral("url"))
        || !args.isSet(QStringLiteral("token"))) {
        err << "vitrine: --saida, --url e --token são necessários\n";
        return 2;
    }
    QStringList temas = args.values(QStringLiteral("tema"));
    if (temas.isEmpty())
        temas = {QStringLiteral("theme-apple-dark"), QStringLiteral("theme-apple-light")};
    for (const QString &t : temas)
        if (!TemasCatalogo::contem(t)) {
            err << "vitrine: tema desconhecido: " << t << "\n";
            return 2;
        }

    // Workbench mode pins token and address and keeps the server alone.
    qputenv("QUILVO_BANCADA_TOKEN", args.value(QStringLiteral("token")).toUtf8());
    qputenv("QUILVO_BANCADA_URL", args.value(QStringLiteral("url")).toUtf8());
    AppState::recalcularBancadaParaTestes();
    AppState *estado = AppState::compartilhado();

    if (args.isSet(QStringLiteral("diario"))) {
        QFile f(args.value(QStringLiteral("diario")));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &linha : f.readAll().split('\n'))
                if (!linha.trimmed().isEmpty())
                    estado->processo()->adicionarLog(QString::fromUtf8(linha));
    }

    // Wait (bounded) for the scope, the status and the presence list.
    QElapsedTimer relogio;
    relogio.start();
    bool presenca = false;
    QObject::connect(estado, &AppState::pollConcluido, &app, [&presenca] { presenca = true; });
    while (relogio.elapsed() < 15000 && !(estado->escopo() && estado->status() && presenca))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!estado->status())
        err << "vitrine: o servidor não respondeu a tempo: " << estado->erro().value_or(QString()) << "\n";

    Vitrine::prepararPainel();
    const QStringList escritos =
        Vitrine::salvarTudo(estado, temas, args.value(QStringLiteral("saida")),
                            args.value(QStringLiteral("so")).split(QLatin1Char(','), Qt::SkipEmptyParts));
    for (const QString &c : escritos)
        out << c << "\n";
    return escritos.isEmpty() ? 1 : 0;
}
