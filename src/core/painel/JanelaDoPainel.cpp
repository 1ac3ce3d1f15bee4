#include "core/painel/JanelaDoPainel.h"

#include "core/atualizacao/InstaladorVarkelo.h"
#include "core/painel/PainelRemoto.h"
#include "core/atualizacao/PastaDoApp.h"
#include "plataforma/EsteComputador.h"
#include "plataforma/RazoesDoSistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QStandardPaths>

JanelaDoPainel::JanelaDoPainel(PainelRemoto *painel, QString executavel, QObject *pai)
    : QObject(pai),
      m_painel(painel),
      m_executavel(std::move(executavel))
{}

JanelaDoPainel::~JanelaDoPainel()
{
    if (m_processo) {
        m_processo->disconnect(this);
        m_processo->closeWriteChannel(); // the helper ends when its input closes
        if (!m_processo->waitForFinished(3000))
            m_processo->kill();
    }
}

JanelaDoPainel *JanelaDoPainel::compartilhada()
{
    static QPointer<JanelaDoPainel> unica;
    if (!unica)
        unica = new JanelaDoPainel(PainelRemoto::compartilhado(), {}, QCoreApplication::instance());
    return unica;
}

QUrl JanelaDoPainel::enderecoPara(const QUrl &base, const std::optional<QString> &janelaDoPainel)
{
    if (!janelaDoPainel)
        return base;
    QUrl u = base;
    // Blanks and reserved characters percent-encoded: the value arrives whole.
    u.setQuery(QStringLiteral("j=") + QString::fromLatin1(QUrl::toPercentEncoding(*janelaDoPainel, ":/")),
               QUrl::StrictMode);
    return u;
}

QString JanelaDoPainel::localizar()
{
    const QString env = qEnvironmentVariable("QUILVO_VARKELO");
    if (!env.isEmpty())
        return env;
    if (const auto pasta = InstaladorVarkelo::sincronizar(false))
        return QDir(*pasta).filePath(PastaDoApp::executavel(*pasta));
    const QString aoLado = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varkelo"));
    if (QFileInfo(aoLado).isExecutable())
        return aoLado;
    return QStandardPaths::findExecutable(QStringLiteral("varkelo"));
}

void JanelaDoPainel::abrir(const std::optional<QString> &janelaDoPainel)
{
    const QUrl base = m_painel ? m_painel->endereco() : PainelRemoto::enderecoPadrao();
    QJsonArray cookies;
    if (m_painel)
        for (const QNetworkCookie &c : m_painel->cookies())
            cookies.append(QString::fromUtf8(c.toRawForm(QNetworkCookie::Full)));
    setFalha(std::nullopt); // the person asked again: the old reason is done
    const QString naoAbriu = QStringLiteral("Não deu para abrir o Painel completo: ");
    if (!aberta()) {
        const QString exe = m_executavel.isEmpty() ? localizar() : m_executavel;
        if (exe.isEmpty()) {
            setFalha(naoAbriu + QStringLiteral("o Varkelo não está instalado ") + EsteComputador::neste() +
                     QLatin1Char('.'));
            return;
        }
        auto *p = new QProcess(this);
        // The helper's own diary goes with ours only when measuring.
        p->setProcessChannelMode(qEnvironmentVariableIntValue("VARKELO_MEDIR") ? QProcess::ForwardedErrorChannel
                                                                               : QProcess::SeparateChannels);
        p->setReadChannel(QProcess::StandardOutput);
        connect(p, &QProcess::readyReadStandardOutput, this, &JanelaDoPainel::lerSaida);
        connect(p, &QProcess::readyReadStandardError, p, [p] { p->readAllStandardError(); });
        connect(p, &QProcess::finished, this, [this, p](int codigo, QProcess::ExitStatus como) {
            if (m_processo == p)
                m_processo = nullptr;
            p->deleteLater();
            // Closing the window ends the helper cleanly; anything else
            // took the window away without the person.
            if (como == QProcess::CrashExit)
                setFalha(QStringLiteral("O Painel completo fechou sozinho: ") +
                         Razoes::deProcesso(QProcess::Crashed) + QLatin1Char('.'));
            else if (codigo != 0)
                setFalha(QStringLiteral("O Painel completo fechou sozinho: o Varkelo saiu com o código %1.")
                             .arg(codigo));
            emit fechou();
        });
        connect(p, &QProcess::errorOccurred, this, [this, p, naoAbriu](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            qWarning("JanelaDoPainel: could not start the panel window helper");
            setFalha(naoAbriu + Razoes::deProcesso(e) + QLatin1Char('.'));
            if (m_processo == p)
                m_processo = nullptr;
            p->deleteLater();
        });
        m_processo = p;
        p->start(exe, {QStringLiteral("--janela-do-painel")});
    }
    const QUrl endereco = enderecoPara(base, janelaDoPainel);
    enviar(
        {{QStringLiteral("endereco"), QString::fromUtf8(endereco.toEncoded())}, {QStringLiteral("cookies"), cookies}});
    emit pedida(endereco);
}

void JanelaDoPainel::setFalha(const std::optional<QString> &f)
{
    if (m_falha == f)
        return;
    m_falha = f;
    emit falhaMudou();
}

void JanelaDoPainel::fechar()
{
    if (aberta())
        enviar({{QStringLiteral("fechar"), true}});
}

void JanelaDoPainel::enviar(const QJsonObject &o)
{
    if (m_processo)
        m_processo->write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
}

void JanelaDoPainel::lerSaida()
{
    if (!m_processo)
        return;
    m_saida += m_processo->readAllStandardOutput();
    qsizetype i;
    while ((i = m_saida.indexOf('\n')) >= 0) {
        const QByteArray linha = m_saida.left(i);
        m_saida.remove(0, i + 1);
        const QJsonObject o = QJsonDocument::fromJson(linha).object();
        if (!o.isEmpty())
            emit relato(o);
    }
    if (m_saida.size() > 1024 * 1024)
        m_saida.clear();
}
