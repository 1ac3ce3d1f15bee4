#include "quilvo/ui/janela/LinhaAtualizacao.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "core/atualizacao/AssinaturaDoApp.h"
#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "ondrel/Ligar.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"
#include "plataforma/EsteComputador.h"

LinhaAtualizacao::LinhaAtualizacao(AppState *estado, bool completa, QWidget *pai)
    : QWidget(pai),
      m_estado(estado),
      m_completa(completa)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Medidas::justo);

    if (completa) {
        auto *cabecalho = new QHBoxLayout;
        cabecalho->setSpacing(Medidas::entreControles);
        m_titulo = new Texto(QStringLiteral("Quilvo ")
                                 + (m_estado ? m_estado->atualizadorApp()->nomeInstalado() : QStringLiteral("1.0")),
                             FontesQuilvo::mono(Tipografia::Tamanho::texto, QFont::DemiBold), Texto::Tom::texto);
        m_procurar = new BotaoOndrel(QString::fromUtf8("Procurar atualização"), false);
        m_procurar->setCompacto(true);
        connect(m_procurar, &BotaoOndrel::clicked, this, [this] {
            if (m_estado)
                m_estado->atualizadorApp()->verificar();
        });
        cabecalho->addWidget(m_titulo, 1);
        cabecalho->addWidget(m_procurar);
        v->addLayout(cabecalho);
    }

    // A build that trusts the demo key says so where its updates are shown.
    if (completa && AssinaturaDoApp::ehChaveDemo(AssinaturaDoApp::chaveEmbutida())) {
        auto *aviso = Texto::paragrafo(textoChaveDemo(), Tipografia::nota());
        aviso->setPapel(PapelDeCor::laranja);
        v->addWidget(aviso);
    }

    m_texto = Texto::paragrafo(QString(), Tipografia::nota());
    v->addWidget(m_texto);

    m_atualizarAgora = new BotaoOndrel(QStringLiteral("Atualizar agora"), true);
    m_atualizarAgora->setCompacto(true);
    m_atualizarAgora->setToolTip(QStringLiteral("Reinicia o servidor ") + EsteComputador::deste());
    connect(m_atualizarAgora, &BotaoOndrel::clicked, this, [this] {
        if (m_estado)
            m_estado->instalarAtualizacaoDoApp();
    });
    v->addWidget(m_atualizarAgora, 0, Qt::AlignLeft);

    m_abrirInstalador = new BotaoOndrel(QStringLiteral("Abrir o instalador"), false);
    m_abrirInstalador->setCompacto(true);
    connect(m_abrirInstalador, &BotaoOndrel::clicked, this, [this] {
        if (!m_estado)
            return;
        // Nothing to open until a disk image was verified in this run.
        const QString &arquivo = m_estado->atualizadorApp()->pacoteBaixado();
        if (!arquivo.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo));
    });
    v->addWidget(m_abrirInstalador, 0, Qt::AlignLeft);

    if (estado)
        ligar(estado->atualizadorApp(), &AtualizadorApp::mudou, this, [this] { atualizar(); });
    else
        atualizar();
}

QString LinhaAtualizacao::textoChaveDemo()
{
    return QString::fromUtf8("Compilação com a chave de demonstração: qualquer um pode assinar uma atualização para ela.");
}

QString LinhaAtualizacao::textoEmDia(const std::optional<QDateTime> &ultimaVerificacao)
{
    const QString sempre = QStringLiteral("Confere sozinho a cada dez minutos.");
    if (!ultimaVerificacao)
        return sempre;
    return QString::fromUtf8("Em dia — conferido às ")
        + ultimaVerificacao->toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(". ") + sempre;
}

bool LinhaAtualizacao::podeProcurar(Etapa::Caso c)
{
    return c != Etapa::Caso::verificando && c != Etapa::Caso::baixando && c != Etapa::Caso::instalando;
}

std::optional<LinhaAtualizacao::Linha> LinhaAtualizacao::linhaDaEtapa(const Etapa &etapa,
                                                                      const std::optional<PorVir> &porVir,
                                                                      const std::optional<QDateTime> &ultima,
                                                                      bool completa, bool peloSistema)
{
    using C = Etapa::Caso;
    switch (etapa.caso) {
    case C::pronta:
        return Linha{QStringLiteral("Versão ") + etapa.texto
                         + QString::fromUtf8(" pronta — instala sozinha quando nada estiver rodando no set"),
                     PapelDeCor::laranja};
    case C::semPermissao:
        if (peloSistema)
            return Linha{QStringLiteral("Versão ") + etapa.texto
                             + QString::fromUtf8(" publicada — ela chega pelas atualizações do sistema "
                                                 "(o gerenciador de pacotes)"),
                         PapelDeCor::laranja};
        return Linha{QStringLiteral("Versão ") + etapa.texto
                         + QString::fromUtf8(" baixada, mas esta pasta não aceita a troca automática"),
                     PapelDeCor::laranja};
    case C::falhou:
        if (!completa)
            return std::nullopt;
        return Linha{QString::fromUtf8("Não deu para atualizar: ") + etapa.texto, PapelDeCor::laranja};
    case C::verificando:
        if (!completa)
            return std::nullopt;
        return Linha{QString::fromUtf8("Conferindo a versão publicada…"), PapelDeCor::textoSec};
    case C::baixando: return Linha{QString::fromUtf8("Baixando a versão nova…"), PapelDeCor::azul};
    case C::instalando: return Linha{QString::fromUtf8("Instalando — o Quilvo volta em instantes"), PapelDeCor::azul};
    case C::emDia:
        if (porVir) {
            const QString onde = porVir->etapa == QLatin1String("teste") ? QStringLiteral("no app-teste")
                                                                         : QString::fromUtf8("nas checagens finais");
            return Linha{QStringLiteral("Versão ") + porVir->nome + QLatin1Char(' ') + onde
                             + QString::fromUtf8(" — o Quilvo se atualiza sozinho quando ela for publicada"),
                         PapelDeCor::laranja};
        }
        if (!completa)
            return std::nullopt;
        return Linha{textoEmDia(ultima), PapelDeCor::textoSec};
    }
    return std::nullopt;
}

void LinhaAtualizacao::atualizar()
{
    Etapa etapa;
    std::optional<PorVir> porVir;
    std::optional<QDateTime> ultima;
    bool peloSistema = false;
    bool temPacote = false;
    if (m_estado) {
        const AtualizadorApp *a = m_estado->atualizadorApp();
        etapa = a->etapa();
        porVir = a->porVir();
        ultima = a->ultimaVerificacao();
        peloSistema = a->instaladoPeloSistema();
        temPacote = !a->pacoteBaixado().isEmpty();
    }
    const std::optional<Linha> linha = linhaDaEtapa(etapa, porVir, ultima, m_completa, peloSistema);
    m_texto->setVisible(linha.has_value());
    if (linha) {
        m_texto->setTexto(linha->texto);
        m_texto->setPapel(linha->cor);
    }
    m_atualizarAgora->setVisible(etapa.caso == Etapa::Caso::pronta);
    m_abrirInstalador->setVisible(etapa.caso == Etapa::Caso::semPermissao && temPacote);
    if (m_procurar)
        m_procurar->setEnabled(podeProcurar(etapa.caso));
    // The short form takes no room at all while it has nothing to say.
    if (!m_completa)
        setVisible(linha.has_value());
}
