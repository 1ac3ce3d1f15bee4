#include "quilvo/ui/secoes/SecaoAjustes.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "plataforma/EsteComputador.h"
#include "quilvo/ui/secoes/AmostraDeTema.h"
#include "ondrel/Aparecer.h"
#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "quilvo/ui/componentes/CampoDeTexto.h"
#include "quilvo/ui/componentes/GradeAdaptativa.h"
#include "quilvo/ui/componentes/Interruptor.h"
#include "ondrel/Ligar.h"
#include "quilvo/ui/janela/SeletorDePerfil.h"
#include "ondrel/Superficie.h"
#include "quilvo/ui/janela/TelaLogin.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Textos.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

namespace {
// A hairline across the block, in `borda` at half opacity.
class Divisoria : public QWidget {
public:
    Divisoria()
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        TemaAtual::seguir(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), comOpacidade(TemaAtual::atual().borda, 0.5));
    }
};

void vincular(Interruptor *chave, AppState *estado, bool (AppState::*ler)() const, void (AppState::*gravar)(bool),
              void (AppState::*sinal)())
{
    ligar(estado, sinal, chave, [chave, estado, ler] { chave->mostrar((estado->*ler)()); });
    QObject::connect(chave, &Interruptor::toggled, estado, [estado, gravar](bool v) { (estado->*gravar)(v); });
}
} // namespace

QString SecaoAjustes::rotuloDoModoProtegido()
{
    return QStringLiteral("Modo protegido: guardar o token no chaveiro do sistema (Secret Service)");
}

QString SecaoAjustes::textoDoModo(bool protegido)
{
    if (protegido)
        return QString::fromUtf8("O token está no chaveiro do sistema (Secret Service). A área de trabalho pede a "
                                 "senha da sua conta quando o chaveiro está trancado — raro, mas acontece.");
    return QString::fromUtf8("O token está num arquivo que só o seu usuário ") + EsteComputador::deste()
        + QString::fromUtf8(" lê, e nada pede senha. É a mesma proteção dos tokens que o servidor ")
        + EsteComputador::deste() + QString::fromUtf8(" já guarda em arquivo: a sua conta de usuário.");
}

QString SecaoAjustes::textoEsperandoChaveiro()
{
    return QString::fromUtf8("Esperando o chaveiro… A área de trabalho pede a senha da sua conta para destrancá-lo. "
                             "Até lá, o token continua no arquivo.");
}

QString SecaoAjustes::textoDaConta(bool escopoCarregado, bool global)
{
    return escopoCarregado && global ? QStringLiteral("Entrou com um token de admin global.")
                                     : QStringLiteral("Entrou com um token de acesso.");
}

QWidget *SecaoAjustes::bloco(int ordem, const QString &rotulo, QVBoxLayout *&linhas)
{
    auto *conteudo = new QWidget;
    linhas = new QVBoxLayout(conteudo);
    linhas->setContentsMargins(0, 0, 0, 0);
    linhas->setSpacing(Medidas::entreBlocos);
    linhas->addWidget(new Rotulo(rotulo));
    ModificadorSuperficie *s = superficie(conteudo, Superficie::rebaixada, Medidas::dentroDoCartao);
    aparecer(s, ordem);
    return s;
}

QWidget *SecaoAjustes::campo(const QString &titulo, QLineEdit *&campo)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Medidas::justo);
    v->addWidget(new Rotulo(titulo));
    campo = new CampoDeTexto(FontesQuilvo::mono(Tipografia::Tamanho::legenda, QFont::Medium));
    campo->setAccessibleName(titulo);
    v->addWidget(campo);
    return w;
}

SecaoAjustes::SecaoAjustes(AppState *estado, QWidget *pai) : QWidget(pai), m_estado(estado)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Medidas::entreCartoes);
    v->addWidget(
        new TituloDeSecao(QStringLiteral("Ajustes"),
                          QStringLiteral("O que se acerta uma vez ") + EsteComputador::neste() + QLatin1Char('.')));

    // Profile
    QVBoxLayout *l = nullptr;
    v->addWidget(bloco(0, QStringLiteral("Perfil"), l));
    l->addWidget(new SeletorDePerfil(estado, false), 0, Qt::AlignLeft);
    auto *descricao = Texto::paragrafo(QString(), Tipografia::nota());
    l->addWidget(descricao);
    ligar(estado, &AppState::perfilChanged, descricao,
          [descricao, estado] { descricao->setTexto(SeletorDePerfil::descricao(estado->perfil())); });
    auto *nota = Texto::paragrafo(
        QString::fromUtf8("O perfil arranja a Visão geral e o menu da bandeja. Não muda o que o seu token alcança."),
        Tipografia::detalhe());
    nota->setOpacidade(0.85);
    l->addWidget(nota);

    // Theme
    v->addWidget(bloco(1, QStringLiteral("Tema"), l));
    l->addWidget(Texto::paragrafo(
        QString::fromUtf8("O seu tema, o mesmo em tudo: escolher aqui muda também o Varkelo no navegador, o app "
                          "Varkelo e os seus outros aparelhos, na rede ou pela internet."),
        Tipografia::nota()));
    auto *gradeW = new QWidget;
    auto *grade =
        new GradeAdaptativa(AmostraDeTema::larguraMinima, Medidas::entreControles, Medidas::entreControles, gradeW);
    for (const Tema &t : Tema::todos()) {
        const QString id = t.id;
        auto *a = new AmostraDeTema(t, [estado, id] { estado->escolherTema(id); });
        a->setObjectName(id);
        grade->addWidget(a);
        m_amostras.append(a);
    }
    l->addWidget(gradeW);
    ligar(estado, &AppState::temaIdChanged, this, [this] {
        for (AmostraDeTema *a : m_amostras)
            a->setEscolhido(a->amostra().id == m_estado->temaId());
    });

    // Token storage
    v->addWidget(bloco(2, QString::fromUtf8("Segurança do token"), l));
    m_protegido = new Interruptor(rotuloDoModoProtegido());
    l->addWidget(m_protegido);
    auto *modo = Texto::paragrafo(QString(), Tipografia::nota());
    l->addWidget(modo);
    m_desistir = new BotaoOndrel(QStringLiteral("Desistir"), false);
    l->addWidget(m_desistir, 0, Qt::AlignLeft);
    m_falhaDoChaveiro = Texto::paragrafo(QString(), Tipografia::nota(), PapelDeCor::laranja);
    l->addWidget(m_falhaDoChaveiro);
    // The switch shows the person's wish while the keyring is asked, and the
    // stored mode otherwise; a refusal stays in orange until the next switch.
    const auto mostrarModo = [this, modo] {
        const bool esperando = m_estado->esperandoChaveiro();
        m_protegido->mostrar(m_estado->tokenProtegido() || esperando);
        modo->setTexto(esperando ? textoEsperandoChaveiro() : textoDoModo(m_estado->tokenProtegido()));
        m_desistir->setVisible(esperando);
        const std::optional<QString> &falha = m_estado->falhaDoChaveiro();
        m_falhaDoChaveiro->setTexto(falha.value_or(QString()));
        m_falhaDoChaveiro->setVisible(falha.has_value());
    };
    ligar(estado, &AppState::tokenProtegidoChanged, modo, mostrarModo);
    connect(estado, &AppState::chaveiroChanged, modo, mostrarModo);
    connect(m_protegido, &Interruptor::toggled, estado, &AppState::setTokenProtegido);
    connect(m_desistir, &BotaoOndrel::clicked, estado, &AppState::desistirDoChaveiro);

    // Server
    v->addWidget(bloco(3, QStringLiteral("Servidor"), l));
    m_automatico = new Interruptor(QStringLiteral("Iniciar o servidor ao abrir o app"));
    m_comSistema = new Interruptor(QStringLiteral("Abrir o Quilvo com o sistema"));
    m_luz = new Interruptor(QStringLiteral("Luz de atividade na bandeja"));
    l->addWidget(m_automatico);
    l->addWidget(m_comSistema);
    auto *erroDoItem = Texto::paragrafo(QString(), Tipografia::nota(), PapelDeCor::laranja);
    erroDoItem->setObjectName(QStringLiteral("erro-item-de-login"));
    l->addWidget(erroDoItem);
    ligar(estado, &AppState::erroItemDeLoginChanged, erroDoItem, [erroDoItem, estado] {
        erroDoItem->setVisible(estado->erroItemDeLogin().has_value());
        erroDoItem->setTexto(estado->erroItemDeLogin().value_or(QString()));
    });
    l->addWidget(m_luz);
    vincular(m_automatico, estado, &AppState::iniciarServidorAutomaticamente,
             &AppState::setIniciarServidorAutomaticamente, &AppState::iniciarServidorAutomaticamenteChanged);
    vincular(m_comSistema, estado, &AppState::abrirComSistema, &AppState::setAbrirComSistema,
             &AppState::abrirComSistemaChanged);
    vincular(m_luz, estado, &AppState::mostrarLuzAtividade, &AppState::setMostrarLuzAtividade,
             &AppState::mostrarLuzAtividadeChanged);
    // Restarts, a server that does not start, updates: told by the desktop.
    auto *notificacoes = new Interruptor(QString::fromUtf8("Notificações quando o servidor cai ou o Quilvo se atualiza"));
    notificacoes->setObjectName(QStringLiteral("mostrar-notificacoes"));
    l->addWidget(notificacoes);
    vincular(notificacoes, estado, &AppState::mostrarNotificacoes, &AppState::setMostrarNotificacoes,
             &AppState::mostrarNotificacoesChanged);
    l->addWidget(new Divisoria);
    l->addWidget(campo(QString::fromUtf8("Endereço do servidor"), m_endereco));
    l->addWidget(campo(QStringLiteral("Pasta do servidor"), m_pasta));
    // Every keystroke goes to the state at once; the state's own changes
    // come back without disturbing the cursor of a field being typed in.
    ligar(estado, &AppState::baseURLTextoChanged, m_endereco, [this] {
        if (m_endereco->text() != m_estado->baseURLTexto())
            m_endereco->setText(m_estado->baseURLTexto());
    });
    connect(m_endereco, &QLineEdit::textEdited, estado, &AppState::setBaseURLTexto);
    ligar(estado, &AppState::pastaRepoChanged, m_pasta, [this] {
        if (m_pasta->text() != m_estado->pastaRepo())
            m_pasta->setText(m_estado->pastaRepo());
    });
    connect(m_pasta, &QLineEdit::textEdited, estado, &AppState::setPastaRepo);

    // Account
    v->addWidget(bloco(4, QStringLiteral("Conta"), l));
    m_contaLinhas = l;
    m_contaNormal = new QWidget;
    auto *cv = new QVBoxLayout(m_contaNormal);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(Medidas::entreBlocos);
    auto *conta = Texto::paragrafo(QString(), Tipografia::corpoDeCartao());
    cv->addWidget(conta);
    ligar(estado, &AppState::escopoChanged, conta, [conta, estado] {
        const auto &e = estado->escopo();
        conta->setTexto(textoDaConta(e.has_value(), e && e->global));
    });
    auto *botoes = new QHBoxLayout;
    botoes->setSpacing(Medidas::entreControles);
    m_trocar = new BotaoOndrel(QString::fromUtf8("Trocar token…"), false);
    m_sair = new BotaoOndrel(QStringLiteral("Sair ") + EsteComputador::deste(), false);
    connect(m_trocar, &BotaoOndrel::clicked, this, [this] { setTrocandoToken(true); });
    connect(m_sair, &BotaoOndrel::clicked, estado, &AppState::deslogar);
    botoes->addWidget(m_trocar);
    botoes->addWidget(m_sair);
    botoes->addStretch(1);
    cv->addLayout(botoes);
    l->addWidget(m_contaNormal);
    auto *erro = Texto::paragrafo(QString(), Tipografia::nota(), PapelDeCor::laranja);
    l->addWidget(erro);
    m_erroDaConta = erro;
    ligar(estado, &AppState::erroChanged, erro, [this] { mostrarErro(); });
    v->addStretch(1);
}

void SecaoAjustes::setTrocandoToken(bool t)
{
    if (m_trocandoToken == t)
        return;
    m_trocandoToken = t;
    m_contaNormal->setVisible(!t);
    mostrarErro();
    if (t) {
        QPointer<SecaoAjustes> self(this);
        m_login = new TelaLogin(m_estado, true, [self] {
            if (self)
                self->setTrocandoToken(false);
        });
        // Right under the caption, above the error line.
        m_contaLinhas->insertWidget(1, m_login);
        m_login->campo()->setFocus();
    } else if (m_login) {
        m_login->hide();
        m_login->deleteLater();
        m_login = nullptr;
    }
}

void SecaoAjustes::mostrarErro()
{
    // While switching, the login screen shows the error line itself.
    const auto &e = m_estado ? m_estado->erro() : std::optional<QString>();
    m_erroDaConta->setVisible(e.has_value() && !m_trocandoToken);
    m_erroDaConta->setTexto(e.value_or(QString()));
}
