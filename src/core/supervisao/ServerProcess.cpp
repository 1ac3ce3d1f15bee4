#include "core/supervisao/ServerProcess.h"

#include "plataforma/Plataforma.h"
#include "plataforma/Processos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <libintl.h>

namespace {

// Upper bound of bytes handled per turn of the event loop, so that a server
// that floods its output never freezes the interface.
constexpr qint64 limitePorLeitura = 256 * 1024;
// How long a system tool may run before it is killed.
constexpr int esperaFerramentaMs = 5000;

// Length of the well-formed UTF-8 sequence that starts at p[0], or 0 when the
// bytes there are not one (n = bytes available; a sequence cut short by the
// end of the data counts as malformed here).
int sequenciaUtf8(const uchar *p, qsizetype n)
{
    const uchar b = p[0];
    if (b < 0x80)
        return 1;
    int tam;
    uchar min2 = 0x80, max2 = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        tam = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        tam = 3;
        if (b == 0xE0)
            min2 = 0xA0;
        else if (b == 0xED)
            max2 = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        tam = 4;
        if (b == 0xF0)
            min2 = 0x90;
        else if (b == 0xF4)
            max2 = 0x8F;
    } else {
        return 0;
    }
    if (n < tam || p[1] < min2 || p[1] > max2)
        return 0;
    for (int i = 2; i < tam; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return tam;
}

// How many bytes at the end of `dados` are the start of a sequence that the
// next read may complete (0 when the data ends on a boundary).
qsizetype caudaIncompleta(const QByteArray &dados)
{
    const qsizetype n = dados.size();
    qsizetype i = n - 1;
    int continuacoes = 0;
    while (i >= 0 && continuacoes < 3 && (uchar(dados[i]) & 0xC0) == 0x80) {
        --i;
        ++continuacoes;
    }
    if (i < 0)
        return 0;
    const uchar b = uchar(dados[i]);
    const int tam = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 1;
    return (tam > 1 && n - i < tam) ? n - i : 0;
}

// Decodes one chunk of the child's output. A character cut by the chunk
// boundary waits in `resto` for the rest of its bytes; bytes that can never
// be UTF-8 are dropped.
QString decodificar(QByteArray &resto, const QByteArray &novo)
{
    QByteArray dados = resto.isEmpty() ? novo : resto + novo;
    resto.clear();
    const qsizetype cauda = caudaIncompleta(dados);
    if (cauda > 0) {
        resto = dados.right(cauda);
        dados.chop(cauda);
    }

    const uchar *p = reinterpret_cast<const uchar *>(dados.constData());
    const qsizetype n = dados.size();
    qsizetype i = 0;
    while (i < n) {
        const int t = sequenciaUtf8(p + i, n - i);
        if (t == 0)
            break;
        i += t;
    }
    if (i == n)
        return QString::fromUtf8(dados);

    // Slow path: copy only the well-formed sequences.
    QByteArray limpo;
    limpo.reserve(n);
    limpo.append(dados.constData(), i);
    while (i < n) {
        const int t = sequenciaUtf8(p + i, n - i);
        if (t == 0) {
            ++i;
            continue;
        }
        limpo.append(dados.constData() + i, t);
        i += t;
    }
    return QString::fromUtf8(limpo);
}

QString linhaMarcada(const QString &texto) { return QStringLiteral("— %1 —").arg(texto); }

// One message of a shell, printf-style with at most one "%d", split there.
struct FormatoDeAviso {
    QString antes;
    QString depois;
    bool comNumero = false;
    bool operator==(const FormatoDeAviso &) const = default;
};

// The job-control warnings of an interactive shell without a terminal: bash's
// two, as written and in the translation bash finds for the locale it shares
// with us, and dash's one (dash has no translations).
const QList<FormatoDeAviso> &formatosDeAviso()
{
    static const QList<FormatoDeAviso> lista = [] {
        QList<FormatoDeAviso> l;
        const auto juntar = [&l](const char *dominio, const char *msgid) {
            QStringList textos{QString::fromUtf8(msgid)};
            if (dominio)
                textos << QString::fromUtf8(::dgettext(dominio, msgid));
            for (const QString &t : textos) {
                const qsizetype n = t.indexOf(QLatin1String("%d"));
                const FormatoDeAviso f =
                    n < 0 ? FormatoDeAviso{t, {}, false} : FormatoDeAviso{t.left(n), t.mid(n + 2), true};
                // A translation shaped otherwise (reordered arguments) is left out.
                if (f.antes.contains(QLatin1Char('%')) || f.depois.contains(QLatin1Char('%')) || l.contains(f))
                    continue;
                l.append(f);
            }
        };
        juntar("bash", "cannot set terminal process group (%d)");
        juntar("bash", "no job control in this shell");
        juntar(nullptr, "%d: can't access tty; job control turned off");
        return l;
    }();
    return lista;
}

// The message, then the end of the line or ": " and the system's reason.
bool casaComAviso(QStringView resto, const FormatoDeAviso &f)
{
    if (!resto.startsWith(f.antes))
        return false;
    qsizetype i = f.antes.size();
    if (f.comNumero) {
        if (i < resto.size() && resto[i] == QLatin1Char('-'))
            ++i;
        const qsizetype inicio = i;
        while (i < resto.size() && resto[i] >= QLatin1Char('0') && resto[i] <= QLatin1Char('9'))
            ++i;
        if (i == inicio || !resto.mid(i).startsWith(f.depois))
            return false;
        i += f.depois.size();
    }
    return i == resto.size() || resto.mid(i).startsWith(QLatin1String(": "));
}

// An interactive shell writes its job-control warnings before anything else,
// a line sometimes in more than one write. Until a line of something else is
// complete, warnings are dropped and a piece of a line waits in `pendente`
// for its line feed (at the end of the output, `fim`, it goes as it is).
QString semAvisosDoShell(bool &filtrando, QString &pendente, const QString &novo, bool fim)
{
    if (!filtrando)
        return novo;
    const QString texto = pendente + novo;
    pendente.clear();
    QString saida;
    qsizetype inicio = 0;
    while (filtrando) {
        const qsizetype lf = texto.indexOf(QLatin1Char('\n'), inicio);
        if (lf < 0)
            break;
        const QStringView linha = QStringView(texto).mid(inicio, lf - inicio);
        if (!ServerProcess::avisoDeShellSemTerminal(linha)) {
            saida += linha;
            saida += QLatin1Char('\n');
            filtrando = linha.trimmed().isEmpty();
        }
        inicio = lf + 1;
    }
    const QStringView resto = QStringView(texto).mid(inicio);
    // No warning is this long: a longer piece is something else.
    constexpr qsizetype maiorAviso = 1024;
    if (filtrando && !fim && resto.size() <= maiorAviso)
        pendente = resto.toString();
    else
        saida += resto;
    if (resto.size() > maiorAviso)
        filtrando = false;
    return saida;
}

} // namespace

bool ServerProcess::avisoDeShellSemTerminal(QStringView linha)
{
    // "<shell>: <message>", the shell named as it was started ("bash", "/bin/sh").
    const qsizetype dp = linha.indexOf(QLatin1String(": "));
    if (dp <= 0 || linha.left(dp).contains(QLatin1Char(' ')))
        return false;
    const QStringView resto = linha.mid(dp + 2);
    for (const FormatoDeAviso &f : formatosDeAviso())
        if (casaComAviso(resto, f))
            return true;
    return false;
}

struct ServerProcess::Leitura {
    QByteArray resto;
    bool filtrandoAvisos = false; // an interactive shell still starting
    QString pendente;             // a piece of a line that may be a warning
    bool agendada = false;
    qint64 grupo = 0;          // the child's process group (its pid)
    QPointer<QProcess> guarda; // ends that group if we die first
};

ServerProcess::ServerProcess(QObject *parent) : QObject(parent) {}

ServerProcess::~ServerProcess()
{
    const auto filhos = findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    for (QProcess *p : filhos)
        disconnect(p, nullptr, this, nullptr);
    pararGrupoAoSair();
    // The guards have nothing left to watch over.
    for (QProcess *p : findChildren<QProcess *>()) {
        if (p->state() == QProcess::NotRunning || p == processo_)
            continue;
        p->kill();
        p->waitForFinished(1000);
    }
}

void ServerProcess::pararGrupoAoSair()
{
    if (!processo_)
        return;
    // QProcess would only kill the direct child; a server started through a
    // shell and npm must not survive as an orphan holding the port.
    const qint64 grupo = processo_->processId();
    if (!Processos::grupoVivo(grupo))
        return;
    Processos::sinalizarGrupo(grupo, SIGTERM);
    Processos::sinalizarGrupo(grupo, SIGCONT);
    QElapsedTimer t;
    t.start();
    while (Processos::grupoVivo(grupo) && t.elapsed() < esperaAntesDeForcar * 1000)
        QThread::msleep(20);
    if (Processos::grupoVivo(grupo))
        Processos::sinalizarGrupo(grupo, SIGKILL);
    processo_->waitForFinished(1000); // reap it here rather than in ~QProcess
}

qint64 ServerProcess::pidAtual() const { return processo_ ? processo_->processId() : 0; }

void ServerProcess::definirRodando(bool valor)
{
    if (rodando_ == valor)
        return;
    rodando_ = valor;
    emit rodandoChanged();
}

std::optional<QString> ServerProcess::inicioSemNpm(const QString &pastaServidor)
{
    if (pastaServidor.isEmpty())
        return std::nullopt;
    const QDir pasta(pastaServidor);
    if (!QFileInfo(pasta.filePath(QStringLiteral("server.js"))).isFile())
        return std::nullopt;
    const QString caminho = pasta.filePath(QStringLiteral("package.json"));
    if (!QFileInfo::exists(caminho))
        return QStringLiteral("node server.js");
    // Read without blocking: a FIFO or a huge file in its place is no package.
    const std::optional<QByteArray> pacote = Plataforma::lerArquivoPequeno(caminho, 1 << 20);
    if (!pacote)
        return std::nullopt;
    const QJsonValue inicio = QJsonDocument::fromJson(*pacote)
                                  .object()
                                  .value(QLatin1String("scripts"))
                                  .toObject()
                                  .value(QLatin1String("start"));
    // Words of letters, digits and . _ / = : , + - only: nothing a shell
    // would read as anything but words.
    static const QRegularExpression simples(
        QStringLiteral(R"(^node(\s+[A-Za-z0-9._/=:,+-]+)*\s+(\./)?server\.js(\s+[A-Za-z0-9._/=:,+-]+)*$)"));
    const QString texto = inicio.toString().trimmed();
    if (!simples.match(texto).hasMatch())
        return std::nullopt;
    return texto.simplified();
}

ServerProcess::Programa ServerProcess::programaParaIniciar(const QString &pastaRecursos, const QString &pastaServidor)
{
    Programa prog;
    prog.ambiente = QProcessEnvironment::systemEnvironment();
    if (!pastaRecursos.isEmpty() && QFileInfo(pastaRecursos).isDir()) {
        const QString runtime = QFileInfo(QDir(pastaRecursos).filePath(QStringLiteral("runtime"))).absoluteFilePath();
        const QFileInfo node(QDir(runtime).filePath(QStringLiteral("node")));
        if (node.isFile() && node.isExecutable()) {
            prog.executavel = node.absoluteFilePath();
            prog.argumentos = {QStringLiteral("server.js")};
            const QString path = prog.ambiente.value(QStringLiteral("PATH"));
            prog.ambiente.insert(QStringLiteral("PATH"), path.isEmpty() ? runtime : runtime + QLatin1Char(':') + path);
            prog.runtimeEmbutido = true;
            return prog;
        }
    }
    // The person's own Node, found the way a terminal of theirs finds it: a
    // login shell reads the profile and, being interactive, the rc file too.
    // Version managers (nvm and the like) put Node on the PATH in ~/.bashrc,
    // below the line that ends it early for a shell that is not interactive;
    // Debian's ~/.profile reads ~/.bashrc. zsh, where it exists, as on the
    // machines this started on; else the person's login shell.
    const auto executavel = [](const QString &caminho) {
        const QFileInfo f(caminho);
        return f.isAbsolute() && f.isFile() && f.isExecutable();
    };
    QString shell = QStringLiteral("/bin/zsh");
    if (!executavel(shell)) {
        shell = prog.ambiente.value(QStringLiteral("SHELL"));
        if (!executavel(shell))
            shell = QStringLiteral("/bin/sh");
    }
    prog.executavel = shell;
    // Debian's nodejs only suggests npm: a person's shell may find node
    // alone. The package's own start command then runs without npm.
    QString comando = QStringLiteral("npm start");
    if (const auto semNpm = inicioSemNpm(pastaServidor))
        comando =
            QStringLiteral("if command -v npm >/dev/null 2>&1; then exec npm start; else exec %1; fi").arg(*semNpm);
    prog.argumentos = {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"), comando};
    prog.shellInterativo = true;
    return prog;
}

std::optional<QString> ServerProcess::iniciar(const QString &pastaRepo)
{
    if (rodando_
        && (!processo_ || processo_->state() == QProcess::NotRunning || !Processos::estaVivo(processo_->processId()))) {
        adicionarLog(linhaMarcada(QStringLiteral("o processo já tinha morrido sem avisar; subindo de novo")));
        // The old handle stays connected: its late exit is logged, nothing else.
        processo_ = nullptr;
        definirRodando(false);
    }
    if (rodando_)
        return std::nullopt;

    const Programa prog = programaParaIniciar(Plataforma::pastaRecursos(),
                                              pastaRepo.isEmpty() ? QString() : Plataforma::expandirTil(pastaRepo));
    // Nothing is started that could only fail: the cause is said instead.
    const QDir pasta(Plataforma::expandirTil(pastaRepo));
    if (pastaRepo.isEmpty() || !QFileInfo(pasta.path()).isDir()) {
        const QString motivo = QStringLiteral("a pasta do servidor não existe");
        adicionarLog(linhaMarcada(motivo));
        return motivo;
    }
    const bool temServidor = QFileInfo(pasta.filePath(QStringLiteral("server.js"))).isFile();
    const bool temPacote = QFileInfo(pasta.filePath(QStringLiteral("package.json"))).isFile();
    if (!temServidor && (prog.runtimeEmbutido || !temPacote)) {
        const QString motivo = QStringLiteral("server.js não está na pasta do servidor");
        adicionarLog(linhaMarcada(motivo));
        return motivo;
    }
    auto *p = new QProcess(this);
    p->setProgram(prog.executavel);
    p->setArguments(prog.argumentos);
    p->setProcessEnvironment(prog.ambiente);
    p->setWorkingDirectory(Plataforma::expandirTil(pastaRepo));
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    // Its own group, so the shell, npm and node can be signalled at once;
    // and tied to our life, so it never outlives us (see the guard below).
    Processos::emGrupoProprio(*p, true);

    auto leitura = std::make_shared<Leitura>();
    leitura->filtrandoAvisos = prog.shellInterativo;
    connect(p, &QProcess::readyReadStandardOutput, this, [this, p, leitura] { ler(p, leitura); });
    connect(p, &QProcess::finished, this,
            [this, p, leitura](int codigo, QProcess::ExitStatus) { terminou(p, leitura, codigo); });

    p->start();
    if (!p->waitForStarted(esperaFerramentaMs)) {
        const QString motivo = QStringLiteral("não consegui executar %1").arg(QFileInfo(prog.executavel).fileName());
        disconnect(p, nullptr, this, nullptr);
        p->deleteLater();
        adicionarLog(QStringLiteral("Falha ao iniciar: ") + motivo);
        return motivo;
    }
    processo_ = p;
    // Killed with SIGKILL we run no code at all; the guard then ends the
    // whole group (a grandchild node under npm included) in our place.
    leitura->grupo = p->processId();
    leitura->guarda = Processos::iniciarGuarda(leitura->grupo, esperaAntesDeForcar, this);
    definirRodando(true);
    adicionarLog(linhaMarcada(QStringLiteral("iniciado")));
    return std::nullopt;
}

void ServerProcess::dispensarGuarda(const std::shared_ptr<Leitura> &leitura)
{
    QPointer<QProcess> guarda = leitura->guarda;
    if (!guarda)
        return;
    const qint64 grupo = leitura->grupo;
    const auto dispensar = [guarda] {
        if (!guarda)
            return;
        guarda->kill();
        guarda->waitForFinished(1000);
        guarda->deleteLater();
    };
    if (!Processos::grupoVivo(grupo)) {
        dispensar();
        return;
    }
    // The leader went but others of its group live on (a shell that
    // exited before its node): keep guarding until they are gone too.
    auto *vigia = new QTimer(guarda);
    connect(vigia, &QTimer::timeout, guarda, [vigia, grupo, dispensar] {
        if (Processos::grupoVivo(grupo))
            return;
        vigia->stop();
        dispensar();
    });
    vigia->start(1000);
}

void ServerProcess::ler(QProcess *p, const std::shared_ptr<Leitura> &leitura)
{
    const QByteArray bytes = p->read(limitePorLeitura);
    if (!bytes.isEmpty()) {
        const QString texto =
            semAvisosDoShell(leitura->filtrandoAvisos, leitura->pendente, decodificar(leitura->resto, bytes), false);
        if (!texto.isEmpty())
            adicionarLog(texto);
    }
    // More is buffered than one turn may handle: continue on the next turn,
    // after timers and input had their chance.
    if (p->bytesAvailable() > 0 && !leitura->agendada) {
        leitura->agendada = true;
        QPointer<QProcess> alvo(p);
        QTimer::singleShot(0, this, [this, alvo, leitura] {
            leitura->agendada = false;
            if (alvo)
                ler(alvo, leitura);
        });
    }
}

void ServerProcess::terminou(QProcess *p, const std::shared_ptr<Leitura> &leitura, int codigo)
{
    while (p->bytesAvailable() > 0) {
        const QString texto = semAvisosDoShell(leitura->filtrandoAvisos, leitura->pendente,
                                               decodificar(leitura->resto, p->read(limitePorLeitura)), false);
        if (!texto.isEmpty())
            adicionarLog(texto);
    }
    leitura->resto.clear(); // a character cut by the end of output is lost for good
    const QString ultimo = semAvisosDoShell(leitura->filtrandoAvisos, leitura->pendente, QString(), true);
    if (!ultimo.isEmpty())
        adicionarLog(ultimo);
    adicionarLog(linhaMarcada(QStringLiteral("processo terminou (código %1)").arg(codigo)));
    dispensarGuarda(leitura);
    if (processo_ == p) {
        processo_ = nullptr;
        definirRodando(false);
    }
    disconnect(p, nullptr, this, nullptr);
    p->deleteLater();
}

void ServerProcess::adicionarLog(const QString &texto)
{
    // Only the newest maxLinhasLog pieces can survive, so the text is cut
    // from its end and a flood of lines costs no more than 200 of them.
    QStringList novas;
    qsizetype fim = texto.size();
    while (fim > 0 && novas.size() < maxLinhasLog) {
        const qsizetype lf = texto.lastIndexOf(QLatin1Char('\n'), fim - 1);
        const qsizetype inicio = lf + 1;
        if (fim > inicio)
            novas.prepend(texto.mid(inicio, fim - inicio));
        if (lf < 0)
            break;
        fim = lf;
    }
    if (novas.isEmpty())
        return;
    log_.append(novas);
    if (log_.size() > maxLinhasLog)
        log_.remove(0, log_.size() - maxLinhasLog);
    emit logChanged();
}

void ServerProcess::parar()
{
    if (!processo_ || !rodando_)
        return;
    const qint64 grupo = processo_->processId();
    // The child leads its own process group: the shell, npm and node all get
    // it. A stopped (hung) member acts on it only once it runs again.
    if (!Processos::sinalizarGrupo(grupo, SIGTERM))
        Processos::sinalizar(grupo, SIGTERM);
    Processos::sinalizarGrupo(grupo, SIGCONT);
    adicionarLog(linhaMarcada(QStringLiteral("parado")));

    QPointer<ServerProcess> eu(this);
    QObject *contexto = QCoreApplication::instance() ? static_cast<QObject *>(QCoreApplication::instance()) : this;
    QTimer::singleShot(esperaAntesDeForcar * 1000, Qt::PreciseTimer, contexto, [eu, grupo] {
        // Whatever of that group is still alive (even a grandchild whose shell
        // already went) would keep the port.
        if (!Processos::grupoVivo(grupo))
            return;
        if (eu)
            eu->adicionarLog(linhaMarcada(QStringLiteral("não morreu com o pedido educado; encerrando à força")));
        Processos::sinalizarGrupo(grupo, SIGKILL);
    });
}

void ServerProcess::pararPelaPorta(int porta)
{
    const std::optional<qint32> pid = pidEscutando(porta);
    if (pid && *pid > 0) {
        const std::optional<QString> comando = comandoDe(*pid);
        if (comando && comando->contains(QLatin1String("server.js"))) {
            const qint32 alvo = *pid;
            Processos::sinalizar(alvo, SIGTERM);
            adicionarLog(linhaMarcada(QStringLiteral("servidor adotado (pid %1) parado").arg(alvo)));
            QPointer<ServerProcess> eu(this);
            QObject *contexto =
                QCoreApplication::instance() ? static_cast<QObject *>(QCoreApplication::instance()) : this;
            QTimer::singleShot(esperaAntesDeForcar * 1000, Qt::PreciseTimer, contexto, [eu, alvo] {
                if (!Processos::estaVivo(alvo))
                    return;
                if (eu)
                    eu->adicionarLog(
                        linhaMarcada(QStringLiteral("não morreu com o pedido educado; encerrando à força")));
                Processos::sinalizar(alvo, SIGKILL);
            });
            return;
        }
    }
    adicionarLog(linhaMarcada(QStringLiteral("nada nosso escutando a porta %1").arg(porta)));
}

std::optional<qint32> ServerProcess::primeiroPid(const QString &saida)
{
    const QStringList pecas = saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &bruta : pecas) {
        const QString peca = bruta.trimmed();
        qsizetype i = 0;
        bool negativo = false;
        if (i < peca.size() && (peca[i] == QLatin1Char('+') || peca[i] == QLatin1Char('-'))) {
            negativo = peca[i] == QLatin1Char('-');
            ++i;
        }
        if (i == peca.size())
            continue;
        qint64 valor = 0;
        bool valido = true;
        for (; i < peca.size(); ++i) {
            const QChar c = peca[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9') || valor > qint64(INT32_MAX) + 1) {
                valido = false;
                break;
            }
            valor = valor * 10 + (c.unicode() - '0');
        }
        if (negativo)
            valor = -valor;
        if (!valido || valor > INT32_MAX || valor < INT32_MIN)
            continue;
        return qint32(valor);
    }
    return std::nullopt;
}

std::optional<qint32> ServerProcess::pidEscutando(int porta)
{
    const QString lsof = Processos::caminhoLsof();
    if (!lsof.isEmpty()) {
        const std::optional<QString> saida =
            rodarSincrono(lsof,
                          {QStringLiteral("-nP"), QStringLiteral("-iTCP:%1").arg(porta), QStringLiteral("-sTCP:LISTEN"),
                           QStringLiteral("-t")});
        if (saida)
            return primeiroPid(*saida);
    }
    return Processos::pidEscutandoPeloProc(porta);
}

std::optional<QString> ServerProcess::comandoDe(qint32 pid)
{
    const QString ps = Processos::caminhoPs();
    if (!ps.isEmpty()) {
        const std::optional<QString> saida = rodarSincrono(
            ps, {QStringLiteral("-o"), QStringLiteral("command="), QStringLiteral("-p"), QString::number(pid)});
        if (saida)
            return saida->isEmpty() ? std::nullopt : saida;
    }
    return Processos::comandoPeloProc(pid);
}

std::optional<QString> ServerProcess::rodarSincrono(const QString &executavel, const QStringList &argumentos)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(executavel, argumentos);
    if (!p.waitForStarted(esperaFerramentaMs))
        return std::nullopt;
    if (!p.waitForFinished(esperaFerramentaMs)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    const QByteArray bytes = p.readAllStandardOutput();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return texto;
}
