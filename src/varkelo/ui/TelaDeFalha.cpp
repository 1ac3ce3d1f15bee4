#include "varkelo/ui/TelaDeFalha.h"

#include "ondrel/BotaoOndrel.h"
#include "ondrel/FocoDeTeclado.h"
#include "ondrel/FundoDoTema.h"
#include "ondrel/TemaAtual.h"
#include "ondrel/Tipografia.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>

namespace {

// The Ondrel button with the keyboard ring.
class BotaoComFoco : public FocoDeTeclado<BotaoOndrel> {
public:
    BotaoComFoco(const QString &texto, bool forte, QWidget *pai) : FocoDeTeclado<BotaoOndrel>(texto, forte, pai) {}

protected:
    void paintEvent(QPaintEvent *e) override
    {
        BotaoOndrel::paintEvent(e);
        if (!focoDeTeclado())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(comOpacidade(TemaAtual::atual().azul, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        const QRectF c = capsula().adjusted(-1.5, -1.5, 1.5, 1.5);
        p.drawRoundedRect(c, c.height() / 2, c.height() / 2);
    }
};

} // namespace

TelaDeFalha::TelaDeFalha(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(40, 40, 40, 24);
    coluna->addStretch(1);

    titulo_ = new QLabel(this);
    titulo_->setTextFormat(Qt::PlainText);
    titulo_->setAlignment(Qt::AlignCenter);
    titulo_->setFont(Tipografia::inter(20, QFont::DemiBold));
    titulo_->setWordWrap(true);
    detalhe_ = new QLabel(this);
    detalhe_->setTextFormat(Qt::PlainText);
    detalhe_->setAlignment(Qt::AlignCenter);
    detalhe_->setFont(Tipografia::texto());
    detalhe_->setWordWrap(true);
    detalhe_->setFixedWidth(520);
    detalhe_->setMinimumHeight(QFontMetrics(detalhe_->font()).lineSpacing() * 3);
    coluna->addWidget(titulo_);
    coluna->addSpacing(8);
    coluna->addWidget(detalhe_, 0, Qt::AlignHCenter);
    coluna->addSpacing(22);

    auto *linha = new QHBoxLayout;
    linha->setSpacing(10);
    linha->addStretch(1);
    tentar_ = new BotaoComFoco(QStringLiteral("Tentar de novo"), true, this);
    origem_ = new BotaoComFoco(QStringLiteral("Escolher outra origem"), false, this);
    navegador_ = new BotaoComFoco(QStringLiteral("Abrir no navegador"), false, this);
    for (BotaoOndrel *b : {tentar_, origem_, navegador_})
        linha->addWidget(b);
    linha->addStretch(1);
    coluna->addLayout(linha);
    coluna->addStretch(1);

    dica_ = new QLabel(dicaDoMenu(), this);
    dica_->setAlignment(Qt::AlignCenter);
    dica_->setFont(Tipografia::legenda());
    coluna->addWidget(dica_);

    connect(tentar_, &QAbstractButton::clicked, this, &TelaDeFalha::tentarDeNovo);
    connect(origem_, &QAbstractButton::clicked, this,
            [this] { Q_EMIT escolherOrigem(origem_->mapToGlobal(origem_->rect().bottomLeft())); });
    connect(navegador_, &QAbstractButton::clicked, this, &TelaDeFalha::abrirNoNavegador);
    setTabOrder(tentar_, origem_);
    setTabOrder(origem_, navegador_);

    aplicarTema();
    connect(TemaAtual::instancia(), &TemaAtual::temaMudou, this, &TelaDeFalha::aplicarTema);
}

void TelaDeFalha::aplicarTema()
{
    const Tema &t = TemaAtual::atual();
    for (QLabel *l : {titulo_, detalhe_, dica_}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, l == dica_ ? t.textoSec : t.texto);
        l->setPalette(pal);
    }
    update();
}

void TelaDeFalha::mostrar(const QString &titulo, const QString &detalhe)
{
    titulo_->setText(titulo);
    detalhe_->setText(detalhe);
    show();
    raise();
}

void TelaDeFalha::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    FundoDoTema::pintar(p, rect(), TemaAtual::atual());
}

QString TelaDeFalha::tituloDaDemora() { return QStringLiteral("A página está demorando para abrir"); }
QString TelaDeFalha::tituloDaFalha() { return QStringLiteral("Não consegui abrir a página"); }

QString TelaDeFalha::detalheDaDemora(const QString &onde, int segundos)
{
    QString o = onde;
    if (!o.isEmpty())
        o[0] = o[0].toUpper();
    return QStringLiteral("%1 ainda não respondeu depois de %2 segundos. Você pode esperar mais um pouco, "
                          "tentar de novo ou abrir por outra origem.")
        .arg(o)
        .arg(segundos);
}

QString TelaDeFalha::detalheDaFalha(const QUrl &url, int dominio, int codigo)
{
    // The host only: a path or query may carry anything.
    const QString host = url.host().left(120);
    const QString razao = razaoDoMotor(dominio, codigo);
    return host.isEmpty() ? razao + QLatin1Char('.') : host + QStringLiteral(": ") + razao + QLatin1Char('.');
}

QString TelaDeFalha::razaoDoMotor(int dominio, int codigo)
{
    using Info = QWebEngineLoadingInfo;
    if (dominio == Info::HttpStatusCodeDomain)
        return QStringLiteral("o servidor respondeu com o código %1").arg(codigo);
    if (dominio == Info::CertificateErrorDomain || (codigo <= -200 && codigo > -300))
        return QStringLiteral("o certificado de segurança do endereço não é válido");
    switch (codigo) {
    case -105:
    case -137: return QStringLiteral("o nome não foi encontrado na rede");
    case -106: return QStringLiteral("este computador está sem conexão com a rede");
    case -102: return QStringLiteral("a conexão foi recusada (nada atende nesse endereço)");
    case -7:
    case -118: return QStringLiteral("o endereço demorou demais para responder");
    case -109: return QStringLiteral("o endereço não pode ser alcançado desta rede");
    case -100:
    case -101:
    case -324: return QStringLiteral("a conexão caiu antes da resposta");
    case -21: return QStringLiteral("a rede mudou durante o carregamento");
    case -310: return QStringLiteral("o endereço redireciona sem parar");
    default: break;
    }
    return QStringLiteral("a página não carregou (erro %1)").arg(codigo);
}
