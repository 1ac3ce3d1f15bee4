#include "quilvo/ui/secoes/CartaoLinkDireto.h"

#include "core/supervisao/AppState.h"
#include "ondrel/BotaoOndrel.h"
#include "core/comum/ConfirmacaoDeCopia.h"
#include "plataforma/EsteComputador.h"
#include "quilvo/ui/componentes/Estilos.h"
#include "core/sessoes/LinkDireto.h"
#include "ondrel/Movimento.h"
#include "ondrel/Contraste.h"
#include "ondrel/FlowLayout.h"
#include "ondrel/FocoDeTeclado.h"
#include "ondrel/Ligar.h"
#include "quilvo/ui/secoes/QrDoLink.h"
#include "quilvo/ui/componentes/Texto.h"
#include "ondrel/Textos.h"
#include "ondrel/Tipografia.h"
#include "ondrel/Medidas.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

// The QR code on its white card: the image stretched into 180 × 180 without
// smoothing, 10 points of white around it, corners of radius 10.
class QuadroQr : public QWidget {
public:
    explicit QuadroQr(QWidget *pai = nullptr) : QWidget(pai)
    {
        setObjectName(QStringLiteral("qr"));
        setFixedSize(lado + 2 * margem, lado + 2 * margem);
    }
    void definir(std::optional<QImage> img)
    {
        m_img = std::move(img);
        update();
    }
    // Enters and leaves growing from 0.96 while fading (at once under
    // reduced motion or while the card is hidden).
    void mostrar(bool sim)
    {
        const qreal alvo = sim ? 1.0 : 0.0;
        const bool animar = window()->isVisible() && (sim != isVisible() || m_presenca != alvo);
        if (!animar) {
            if (m_anim)
                m_anim->stop();
            m_presenca = alvo;
            setVisible(sim);
            update();
            return;
        }
        if (!m_anim) {
            m_anim = new AnimacaoMola(Molas::rapida, this);
            connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_presenca = v.toReal();
                update();
            });
            connect(m_anim, &QAbstractAnimation::finished, this, [this] {
                if (m_anim->endValue().toReal() == 0.0)
                    hide();
            });
        }
        if (sim)
            show();
        m_anim->stop();
        m_anim->setStartValue(m_presenca);
        m_anim->setEndValue(alvo);
        m_anim->start();
    }
    const std::optional<QImage> &imagem() const { return m_img; }
    static constexpr int lado = 180, margem = 10;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_img)
            return; // a text the encoder refused leaves the area empty
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_presenca < 1.0) {
            const qreal escala = 0.96 + 0.04 * m_presenca;
            const QPointF centro = QRectF(rect()).center();
            p.translate(centro);
            p.scale(escala, escala);
            p.translate(-centro);
            p.setOpacity(std::clamp(m_presenca, 0.0, 1.0));
        }
        QPainterPath forma;
        forma.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(forma, Qt::white);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(margem, margem, lado, lado), *m_img);
    }

private:
    std::optional<QImage> m_img;
    qreal m_presenca = 1.0;
    AnimacaoMola *m_anim = nullptr;
};

// A two-segment picker without a label: "Pelo nome" | "Pelo IP". By
// keyboard: Tab reaches it (ring), the arrows, Space and Return choose.
class SeletorDeDois : public FocoDeTeclado<ComponenteOndrel> {
public:
    SeletorDeDois(const QString &a, const QString &b, std::function<void(bool)> aoEscolher, QWidget *pai = nullptr)
        : FocoDeTeclado<ComponenteOndrel>(pai),
          m_a(a),
          m_b(b),
          m_aoEscolher(std::move(aoEscolher))
    {
        setObjectName(QStringLiteral("seletor-qr"));
        setFixedSize(180, 26);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Endereço do QR"));
    }
    void setSegundo(bool s)
    {
        m_segundo = s;
        update();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const bool segundo = e->position().x() >= width() / 2.0;
        if (segundo != m_segundo && m_aoEscolher)
            m_aoEscolher(segundo);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        bool segundo = m_segundo;
        switch (e->key()) {
        case Qt::Key_Left: segundo = false; break;
        case Qt::Key_Right: segundo = true; break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter: segundo = !m_segundo; break;
        default: FocoDeTeclado<ComponenteOndrel>::keyPressEvent(e); return;
        }
        if (segundo != m_segundo && m_aoEscolher)
            m_aoEscolher(segundo);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Tema &t = tema();
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(t.borda, 1));
        p.setBrush(comOpacidade(t.texto, 0.05));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const QRectF metade(m_segundo ? r.center().x() : r.left(), r.top(), r.width() / 2, r.height());
        const QRectF realce = metade.adjusted(2, 2, -2, -2);
        p.setPen(QPen(comOpacidade(t.azul, 0.6), 1));
        p.setBrush(comOpacidade(t.azul, 0.28));
        p.drawRoundedRect(realce, realce.height() / 2, realce.height() / 2);
        if (focoDeTeclado()) {
            p.setPen(QPen(Contraste::paraTexto(this, t.azul, t, Contraste::grande), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        p.setFont(Estilos::inter(Tipografia::Tamanho::detalhe, QFont::Medium));
        p.setPen(Contraste::paraTexto(this, m_segundo ? t.textoSec : t.texto, t));
        p.drawText(QRectF(r.left(), r.top(), r.width() / 2, r.height()), Qt::AlignCenter, m_a);
        p.setPen(Contraste::paraTexto(this, m_segundo ? t.texto : t.textoSec, t));
        p.drawText(QRectF(r.center().x(), r.top(), r.width() / 2, r.height()), Qt::AlignCenter, m_b);
    }

private:
    QString m_a, m_b;
    std::function<void(bool)> m_aoEscolher;
    bool m_segundo = false;
};

namespace {

// The address of a row, selectable: one line when it fits, else broken
// over as many lines as it needs (after a dot, a colon or a slash where
// possible), so it is always read whole.
class Endereco : public QLabel {
public:
    Endereco(const QString &texto, const QFont &fonte) : m_texto(texto)
    {
        setFont(fonte);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextFormat(Qt::PlainText);
        setAccessibleName(texto);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        ligar(TemaAtual::instancia(), &TemaAtual::temaMudou, this, [this] { colorir(); });
        setText(m_texto);
    }
    // The ink reads on the surface the row sits on, known once it is placed.
    void colorir()
    {
        const QColor c = Contraste::paraTexto(this, TemaAtual::atual().texto, TemaAtual::atual());
        if (palette().color(QPalette::WindowText) == c)
            return;
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, c);
        setPalette(pal);
    }
    QSize sizeHint() const override { return {larguraInteira(), linha()}; }
    int larguraInteira() const { return QFontMetrics(font()).horizontalAdvance(m_texto) + 2; }
    int alturaPara(int largura) const { return int(quebrado(largura).size()) * linha(); }
    QStringList quebrado(int largura) const
    {
        const QFontMetrics fm(font());
        QStringList linhas;
        QString resto = m_texto;
        while (fm.horizontalAdvance(resto) + 2 > largura && resto.size() > 1) {
            int cabe = 1;
            while (cabe < resto.size() && fm.horizontalAdvance(resto.left(cabe + 1)) + 2 <= largura)
                ++cabe;
            int corte = cabe;
            for (int i = cabe; i > cabe / 2; --i)
                if (QStringLiteral(".:/-").contains(resto.at(i - 1))) {
                    corte = i;
                    break;
                }
            linhas << resto.left(corte);
            resto = resto.mid(corte);
        }
        linhas << resto;
        return linhas;
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        setText(quebrado(width()).join(QLatin1Char('\n')));
    }
    void showEvent(QShowEvent *e) override
    {
        colorir();
        QLabel::showEvent(e);
    }

private:
    int linha() const { return QFontMetrics(font()).lineSpacing(); }
    QString m_texto;
};

// One address row: the title in a 34-point column, the address, the copy
// button at the end. When the three do not fit on one line the address
// takes the full width under them (and more lines if it needs them).
class LinhaDeEndereco : public QWidget {
public:
    LinhaDeEndereco(QWidget *titulo, Endereco *endereco, QWidget *botao)
        : m_titulo(titulo),
          m_endereco(endereco),
          m_botao(botao)
    {
        for (QWidget *w : std::initializer_list<QWidget *>{titulo, endereco, botao})
            w->setParent(this);
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Fixed);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    bool emDuasLinhas(int largura) const
    {
        return colunaDoTitulo + espaco + m_endereco->larguraInteira() + espaco + m_botao->sizeHint().width() > largura;
    }
    QSize sizeHint() const override
    {
        const int w = colunaDoTitulo + espaco + m_endereco->larguraInteira() + espaco + m_botao->sizeHint().width();
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override
    {
        return {colunaDoTitulo + espaco + m_botao->sizeHint().width(), heightForWidth(0)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override
    {
        const int linha = std::max(m_botao->sizeHint().height(), m_endereco->sizeHint().height());
        return emDuasLinhas(largura) ? linha + m_endereco->alturaPara(largura) : linha;
    }

protected:
    bool event(QEvent *e) override
    {
        // A button whose label changed ("Copiado") asks for room again.
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            dispor();
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent *) override { dispor(); }

private:
    void dispor()
    {
        const int hb = m_botao->sizeHint().height();
        const int he = m_endereco->sizeHint().height();
        const int wb = m_botao->sizeHint().width();
        const int linha = std::max(hb, he);
        m_titulo->setGeometry(0, 0, colunaDoTitulo, linha);
        m_botao->setGeometry(width() - wb, (linha - hb) / 2, wb, hb);
        if (emDuasLinhas(width()))
            m_endereco->setGeometry(0, linha, width(), m_endereco->alturaPara(width()));
        else
            m_endereco->setGeometry(colunaDoTitulo + espaco, (linha - he) / 2,
                                    width() - colunaDoTitulo - 2 * espaco - wb, he);
    }

    static constexpr int colunaDoTitulo = 34;
    static constexpr int espaco = Medidas::entreControles;
    QWidget *m_titulo;
    Endereco *m_endereco;
    QWidget *m_botao;
};

} // namespace

CartaoLinkDireto::CartaoLinkDireto(AppState *estado, bool compacto, QWidget *pai)
    : QWidget(pai),
      m_estado(estado),
      m_compacto(compacto),
      m_copia(new ConfirmacaoDeCopia(1600, this))
{
    setObjectName(QStringLiteral("cartao-link"));
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(Medidas::entreControles);
    coluna->addWidget(new Rotulo(QStringLiteral("Link direto")));

    auto *linhas = new QWidget;
    m_linhas = new QVBoxLayout(linhas);
    m_linhas->setContentsMargins(0, 0, 0, 0);
    m_linhas->setSpacing(Medidas::entreControles);
    coluna->addWidget(linhas);

    m_semRede = new Texto(EsteComputador::Este() + QString::fromUtf8(" não está numa rede local agora."),
                          Tipografia::legenda());
    m_semRede->setObjectName(QStringLiteral("sem-rede"));
    coluna->addWidget(m_semRede);

    if (!compacto) {
        auto *explica = new Texto(QStringLiteral("O nome é o principal: no iPhone com o certificado, vira app e abre "
                                                 "offline. O IP abre em qualquer aparelho, sem certificado."),
                                  Tipografia::nota());
        explica->setQuebrar(true);
        coluna->addWidget(explica);

        // On a narrow card the picker goes under the button, never cut.
        auto *controlesW = new QWidget;
        auto *controles = new FlowLayout(Medidas::entreControles, controlesW);
        m_botaoQr = botaoOndrel(QStringLiteral("Mostrar QR"), false);
        m_botaoQr->setObjectName(QStringLiteral("botao-qr"));
        connect(m_botaoQr, &QAbstractButton::clicked, this, [this] { setVerQr(!m_verQr); });
        controles->addWidget(m_botaoQr);
        m_seletor = new SeletorDeDois(QStringLiteral("Pelo nome"), QStringLiteral("Pelo IP"),
                                      [this](bool ip) { setQrPeloIp(ip); });
        controles->addWidget(m_seletor);
        coluna->addWidget(controlesW);

        m_quadro = new QuadroQr;
        coluna->addWidget(m_quadro);
    }

    connect(m_copia, &ConfirmacaoDeCopia::copiadoChanged, this, [this] { atualizarBotoes(); });
    if (estado)
        connect(estado, &AppState::pollConcluido, this, [this] { ler(); });
    ler();
    reconstruirLinhas();
    atualizarQr();
}

void CartaoLinkDireto::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    ler();
}

void CartaoLinkDireto::ler()
{
    if (!m_fixo)
        definirEnderecos(LinkDireto::urlNome(), LinkDireto::urlIp());
}

void CartaoLinkDireto::fixarEnderecos(std::optional<QString> urlNome, std::optional<QString> urlIp)
{
    m_fixo = true;
    definirEnderecos(urlNome, urlIp);
}

void CartaoLinkDireto::definirEnderecos(const std::optional<QString> &nome, const std::optional<QString> &ip)
{
    if (nome == m_urlNome && ip == m_urlIp)
        return;
    m_urlNome = nome;
    m_urlIp = ip;
    reconstruirLinhas();
    atualizarQr();
}

const std::optional<QString> &CartaoLinkDireto::copiado() const { return m_copia->copiado(); }

void CartaoLinkDireto::copiar(const QString &endereco)
{
    QClipboard *area = QGuiApplication::clipboard();
    area->clear();
    area->setText(endereco);
    m_copia->marcar(endereco);
}

void CartaoLinkDireto::reconstruirLinhas()
{
    while (QLayoutItem *item = m_linhas->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deleted later: the click that led here may still be running.
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
    m_botoes.clear();
    auto linha = [this](const QString &titulo, const QString &endereco, const QString &nome) {
        auto *t = new Texto(titulo, Estilos::inter(Tipografia::Tamanho::etiqueta, QFont::DemiBold, 0.9));
        auto *e = new Endereco(LinkDireto::semBarras(endereco),
                               Estilos::mono(m_compacto ? Tipografia::Tamanho::detalhe : Tipografia::Tamanho::corpo));
        auto *b = botaoOndrel(QStringLiteral("Copiar"), false);
        b->setObjectName(QStringLiteral("copiar"));
        m_botoes.append({b, endereco});
        b->setCompacto(m_compacto);
        connect(b, &QAbstractButton::clicked, this, [this, endereco] { copiar(endereco); });
        auto *w = new LinhaDeEndereco(t, e, b);
        w->setObjectName(nome);
        m_linhas->addWidget(w);
    };
    if (m_urlNome)
        linha(QStringLiteral("Nome"), *m_urlNome, QStringLiteral("linha-nome"));
    if (m_urlIp)
        linha(QStringLiteral("IP"), *m_urlIp, QStringLiteral("linha-ip"));
    m_linhas->parentWidget()->setVisible(m_urlNome || m_urlIp);
    m_semRede->setVisible(!m_urlNome && !m_urlIp);
    atualizarBotoes();
}

void CartaoLinkDireto::atualizarBotoes()
{
    for (const auto &[botao, endereco] : m_botoes) {
        if (!botao)
            continue;
        botao->setText(m_copia->copiado() == endereco ? QStringLiteral("Copiado") : QStringLiteral("Copiar"));
        botao->updateGeometry();
    }
}

void CartaoLinkDireto::setVerQr(bool v)
{
    if (v == m_verQr)
        return;
    m_verQr = v;
    atualizarQr();
}

void CartaoLinkDireto::setQrPeloIp(bool v)
{
    if (v == m_qrPeloIp)
        return;
    m_qrPeloIp = v;
    atualizarQr();
}

std::optional<QString> CartaoLinkDireto::enderecoDoQr() const
{
    if (!m_verQr)
        return std::nullopt;
    if (m_qrPeloIp && m_urlIp)
        return m_urlIp;
    return m_urlNome ? m_urlNome : m_urlIp;
}

void CartaoLinkDireto::atualizarQr()
{
    if (m_compacto)
        return;
    m_botaoQr->setText(m_verQr ? QStringLiteral("Esconder QR") : QStringLiteral("Mostrar QR"));
    m_botaoQr->updateGeometry();
    m_seletor->setVisible(m_verQr && m_urlNome && m_urlIp);
    m_seletor->setSegundo(m_qrPeloIp);
    const std::optional<QString> endereco = enderecoDoQr();
    if (endereco)
        m_quadro->definir(QrDoLink::qr(*endereco, ladoDoQr));
    m_quadro->mostrar(bool(endereco));
}
