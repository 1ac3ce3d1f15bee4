#include "quilvo/ui/janela/TelaLogin.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "quilvo/ui/componentes/CampoDeTexto.h"
#include "ondrel/Ligar.h"
#include "ondrel/Ptile.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

// The form's title.
constexpr qreal tamanhoDoTitulo = 18;

TelaLogin::TelaLogin(AppState *estado, bool podeVoltar, std::function<void()> aoVoltar, QWidget *pai)
    : QWidget(pai),
      m_estado(estado),
      m_podeVoltar(podeVoltar),
      m_aoVoltar(std::move(aoVoltar))
{
    m_aoFechar = [] { QCoreApplication::quit(); };
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Medidas::entreBlocos);

    auto *cabecalho = new QHBoxLayout;
    cabecalho->setSpacing(Medidas::entreLinhas);
    cabecalho->addWidget(new Ptile(QStringLiteral("Qv"), std::nullopt, 32));
    auto *titulo = new Texto(podeVoltar ? QStringLiteral("TROCAR TOKEN") : QStringLiteral("ENTRAR"),
                             FontesQuilvo::barlow(tamanhoDoTitulo), Texto::Tom::texto);
    cabecalho->addWidget(titulo, 1);
    v->addLayout(cabecalho);

    v->addWidget(Texto::paragrafo(
        QString::fromUtf8("Cole qualquer token de acesso válido — o app fica limitado ao que esse token alcança. "
                          "Sem autoridade administrativa, o servidor local roda igual; só Projetos e Pessoas "
                          "ficam de fora."),
        Tipografia::nota()));

    m_campo = new CampoDeTexto(FontesQuilvo::mono(Tipografia::Tamanho::legenda, QFont::Medium));
    m_campo->setEchoMode(QLineEdit::Password);
    m_campo->setPlaceholderText(QStringLiteral("Token"));
    m_campo->setAccessibleName(QStringLiteral("Token"));
    connect(m_campo, &QLineEdit::textChanged, this, [this] { atualizarBotao(); });
    // The refusal of a switch stays until the person types again.
    connect(m_campo, &QLineEdit::textEdited, this, [this] {
        if (!m_recusa)
            return;
        m_recusa.reset();
        mostrarErro();
    });
    connect(m_campo, &QLineEdit::returnPressed, this, [this] { entrar(); });
    v->addWidget(m_campo);

    auto *linha = new QHBoxLayout;
    linha->setSpacing(Medidas::entreControles);
    m_entrar = new BotaoOndrel(QStringLiteral("Entrar"), true);
    connect(m_entrar, &BotaoOndrel::clicked, this, [this] { entrar(); });
    linha->addWidget(m_entrar);
    if (podeVoltar) {
        auto *voltar = new BotaoOndrel(QStringLiteral("Voltar"), false);
        connect(voltar, &BotaoOndrel::clicked, this, [this] {
            if (m_aoVoltar)
                m_aoVoltar();
        });
        linha->addWidget(voltar);
    }
    linha->addStretch(1);
    if (!podeVoltar) {
        auto *fecharBotao = new QPushButton(QStringLiteral("Fechar"));
        fecharBotao->setFlat(true);
        fecharBotao->setCursor(Qt::PointingHandCursor);
        fecharBotao->setFont(Tipografia::corpoDeCartao());
        auto pintarFechar = [fecharBotao] {
            QPalette p = fecharBotao->palette();
            p.setColor(QPalette::ButtonText, TemaAtual::atual().textoSec);
            fecharBotao->setPalette(p);
        };
        pintarFechar();
        connect(TemaAtual::instancia(), &TemaAtual::temaMudou, fecharBotao, pintarFechar);
        connect(fecharBotao, &QPushButton::clicked, this, [this] { fechar(); });
        linha->addWidget(fecharBotao);
    }
    v->addLayout(linha);

    m_erro = Texto::paragrafo(QString(), Tipografia::nota(), PapelDeCor::laranja);
    v->addWidget(m_erro);
    if (estado)
        ligar(estado, &AppState::erroChanged, this, [this] { mostrarErro(); });
    else
        m_erro->hide();
    atualizarBotao();
}

void TelaLogin::mostrarErro()
{
    // This screen's own refusal first: a poll's news never hides it.
    const std::optional<QString> e = m_recusa ? m_recusa : (m_estado ? m_estado->erro() : std::nullopt);
    m_erro->setVisible(e.has_value());
    m_erro->setTexto(e.value_or(QString()));
}

QString TelaLogin::tokenDigitado() const { return m_campo->text(); }

void TelaLogin::setValidando(bool v)
{
    if (m_validando == v)
        return;
    m_validando = v;
    m_entrar->setText(v ? QString::fromUtf8("Validando…") : QStringLiteral("Entrar"));
    atualizarBotao();
    emit validandoChanged();
}

void TelaLogin::atualizarBotao() { m_entrar->setEnabled(!m_campo->text().isEmpty() && !m_validando); }

void TelaLogin::entrar()
{
    // The text is used exactly as typed, spaces included.
    const QString digitado = m_campo->text();
    if (digitado.isEmpty() || m_validando || !m_estado)
        return;
    setValidando(true);

    if (m_podeVoltar) {
        [](QPointer<TelaLogin> self, QPointer<AppState> estado, QString token) -> QCoro::Task<> {
            if (!estado)
                co_return;
            const std::optional<Falha> falha = co_await estado->tentarNovoToken(token);
            if (!self)
                co_return;
            if (falha) {
                self->m_recusa = falha->descricao();
                self->mostrarErro();
                self->setValidando(false);
                co_return;
            }
            self->setValidando(false);
            self->m_campo->clear();
            if (self->m_aoVoltar)
                self->m_aoVoltar();
        }(QPointer<TelaLogin>(this), m_estado, digitado);
        return;
    }

    // First login: no validation first; the scope loading and the polling
    // show whether the token works.
    m_estado->setToken(digitado);
    m_estado->carregarEscopo(6);
    QPointer<TelaLogin> self(this);
    QTimer::singleShot(esperaPrimeiroLoginMs, this, [self] {
        if (self)
            self->setValidando(false);
    });
}

void TelaLogin::fechar()
{
    if (m_estado)
        m_estado->pararServidor();
    if (m_aoFechar)
        m_aoFechar();
}
