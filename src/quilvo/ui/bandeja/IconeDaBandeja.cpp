#include "quilvo/ui/bandeja/IconeDaBandeja.h"

#include "core/supervisao/AppState.h"
#include "core/bandeja/LuzAtividade.h"
#include "plataforma/Plataforma.h"
#include "quilvo/ui/bandeja/AparenciaDaBarra.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QVariantAnimation>

#include <cmath>

namespace {

qint64 g_desenhos = 0;

// Pictures already drawn, by look, size and pixel ratio: the light has a few
// states and a glow of sixteen steps, so after the first glow of a state
// every later one is drawn from here. Bounded: emptied when it grows past a
// few hundred small pictures.
QHash<QString, QPixmap> &feitos()
{
    static QHash<QString, QPixmap> h;
    return h;
}

QString chaveDe(const IndicadorDaBandeja::Aspecto &a, int lado, qreal escala)
{
    return QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
        .arg(int(a.luz.cor))
        .arg(a.luz.opacidade)
        .arg(a.brilho)
        .arg(a.mostrarLuz)
        .arg(a.tracoClaro)
        .arg(lado)
        .arg(escala);
}

// Draws one look at any size the tray asks for.
class MotorDoIcone : public QIconEngine {
public:
    explicit MotorDoIcone(const IndicadorDaBandeja::Aspecto &a) : m_aspecto(a) {}
    void paint(QPainter *p, const QRect &r, QIcon::Mode m, QIcon::State st) override
    {
        // An XEmbed tray paints the icon into its slot: from the picture
        // already drawn for that size.
        const qreal escala = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        p->drawPixmap(r, scaledPixmap(r.size(), m, st, escala));
    }
    QPixmap pixmap(const QSize &s, QIcon::Mode m, QIcon::State st) override { return scaledPixmap(s, m, st, 1.0); }
    QPixmap scaledPixmap(const QSize &s, QIcon::Mode, QIcon::State, qreal escala) override
    {
        const int lado = std::min(s.width(), s.height());
        const QString chave = chaveDe(m_aspecto, lado, escala);
        auto it = feitos().constFind(chave);
        if (it != feitos().constEnd())
            return *it;
        ++g_desenhos;
        QPixmap px = IndicadorDaBandeja::desenhar(lado, escala, m_aspecto);
        if (feitos().size() > 600)
            feitos().clear();
        feitos().insert(chave, px);
        return px;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }
    QIconEngine *clone() const override { return new MotorDoIcone(m_aspecto); }
    QString key() const override { return QStringLiteral("quilvo-barra"); }

private:
    IndicadorDaBandeja::Aspecto m_aspecto;
};

} // namespace

IconeDaBandeja::IconeDaBandeja(AppState *estado, QObject *parent)
    : QObject(parent),
      m_estado(estado),
      m_luz(new LuzAtividade(estado, this)),
      m_barra(new AparenciaDaBarra(this)),
      m_anim(new QVariantAnimation(this))
{
    m_aspecto.luz = m_luz->aparenciaAtual();
    m_aspecto.mostrarLuz = estado->mostrarLuzAtividade();
    m_aspecto.tracoClaro = m_barra->traco() == QColor(Qt::white);

    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Setting up the next fade re-evaluates the stopped one (its end
        // value at its old time): not a step of the glow.
        if (m_anim->state() != QAbstractAnimation::Running)
            return;
        auto a = m_aspecto;
        // A few steps each way read as a glow at tray size; each step is a
        // new picture the tray host fetches over the bus.
        a.brilho = std::round(v.toReal() * passosDoBrilho) / passosDoBrilho;
        definir(a);
    });
    connect(m_luz, &LuzAtividade::brilhandoChanged, this, [this] { animarBrilho(m_luz->brilhando()); });
    connect(m_luz, &LuzAtividade::aparenciaChanged, this, [this] {
        auto a = m_aspecto;
        a.luz = m_luz->aparenciaAtual();
        definir(a);
    });
    connect(estado, &AppState::mostrarLuzAtividadeChanged, this, [this] {
        if (!m_estado)
            return;
        auto a = m_aspecto;
        a.mostrarLuz = m_estado->mostrarLuzAtividade();
        definir(a);
    });
    // The bar changed (a light or dark switch of the desktop): the drawing
    // follows it. Quilvo's own theme never reaches here.
    connect(m_barra, &AparenciaDaBarra::mudou, this, [this] {
        auto a = m_aspecto;
        a.tracoClaro = m_barra->traco() == QColor(Qt::white);
        definir(a);
    });
}

namespace {
// The pictures a StatusNotifierItem host picks from, one per size.
QList<QImage> imagensSni(const IndicadorDaBandeja::Aspecto &a)
{
    QList<QImage> r;
    const QIcon i(new MotorDoIcone(a));
    for (int lado : IconeDaBandeja::ladosSni)
        r << i.pixmap(QSize(lado, lado), 1.0).toImage();
    return r;
}
} // namespace

QList<QImage> IconeDaBandeja::imagens() const { return imagensSni(m_aspecto); }

QList<QImage> IconeDaBandeja::imagensDoLogo() const
{
    auto a = m_aspecto;
    a.mostrarLuz = false;
    a.brilho = 0;
    return imagensSni(a);
}

QList<QImage> IconeDaBandeja::imagensDaLuz() const
{
    QList<QImage> r;
    if (!m_aspecto.mostrarLuz)
        return r;
    for (int lado : ladosDaLuz)
        r << IndicadorDaBandeja::desenharSelo(lado, 1.0, m_aspecto).toImage();
    return r;
}

QString IconeDaBandeja::pastaDoTemaDeIcones()
{
    return QDir(Plataforma::pastaRecursos()).filePath(QStringLiteral("icones"));
}

QIcon IconeDaBandeja::icone() const { return QIcon(new MotorDoIcone(m_aspecto)); }

qint64 IconeDaBandeja::desenhos() { return g_desenhos; }

void IconeDaBandeja::definir(const IndicadorDaBandeja::Aspecto &a)
{
    if (a == m_aspecto)
        return;
    m_aspecto = a;
    emit mudou();
}

void IconeDaBandeja::animarBrilho(bool aceso)
{
    m_anim->stop();
    m_anim->setStartValue(m_aspecto.brilho);
    m_anim->setEndValue(aceso ? 1.0 : 0.0);
    m_anim->setDuration(aceso ? LuzAtividade::entradaMs : LuzAtividade::saidaMs);
    m_anim->setEasingCurve(aceso ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    m_anim->start();
}
