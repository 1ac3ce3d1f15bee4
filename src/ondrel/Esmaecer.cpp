#include "ondrel/Esmaecer.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

class FotoQueSome : public QWidget {
public:
    FotoQueSome(QWidget *alvo, QPixmap foto) : QWidget(alvo), m_foto(std::move(foto))
    {
        setObjectName(QStringLiteral("fotoQueSome"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(alvo->rect());
    }
    void definir(qreal opacidade)
    {
        m_opacidade = opacidade;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacidade);
        p.drawPixmap(0, 0, m_foto);
    }

private:
    QPixmap m_foto;
    qreal m_opacidade = 1.0;
};

} // namespace

QWidget *esmaecerDe(QWidget *alvo, Mola mola, bool tambemSemMovimento)
{
    if (!alvo || !alvo->isVisible() || (Movimento::reduzido() && !tambemSemMovimento) || alvo->size().isEmpty())
        return nullptr;
    // A change while a fade still runs starts from what shows now.
    for (QObject *filho : alvo->children())
        if (filho->objectName() == QLatin1String("fotoQueSome"))
            static_cast<QWidget *>(filho)->hide();
    auto *foto = new FotoQueSome(alvo, alvo->grab());
    foto->show();
    foto->raise();
    auto *anim = new AnimacaoMola(mola, foto, AnimacaoMola::SemMovimento::esmaece);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    QObject::connect(anim, &QVariantAnimation::valueChanged, foto,
                     [foto](const QVariant &v) { foto->definir(v.toReal()); });
    QObject::connect(anim, &QAbstractAnimation::finished, foto, &QObject::deleteLater);
    anim->start();
    return foto;
}

void manterEsmaecerPorCima(QWidget *alvo)
{
    if (!alvo)
        return;
    for (QObject *filho : alvo->children())
        if (filho->objectName() == QLatin1String("fotoQueSome") && static_cast<QWidget *>(filho)->isVisible())
            static_cast<QWidget *>(filho)->raise();
}
