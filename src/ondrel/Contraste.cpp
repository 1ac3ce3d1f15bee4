#include "ondrel/Contraste.h"

#include <QHash>
#include <QWidget>
#include <cmath>

#include "ondrel/FundoDoTema.h"
#include "ondrel/Superficie.h"

namespace Contraste {

namespace {
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

QColor misturar(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), 1.0f);
}

const char *const propriedade = "ondrelCamada";
} // namespace

double luminancia(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double razao(const QColor &a, const QColor &b)
{
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor sobre(const QColor &frente, const QColor &fundo)
{
    const double af = frente.alphaF(), ab = fundo.alphaF();
    const double a = af + ab * (1 - af);
    if (a <= 0)
        return Qt::transparent;
    auto canal = [&](double f, double b) { return float((f * af + b * ab * (1 - af)) / a); };
    return QColor::fromRgbF(canal(frente.redF(), fundo.redF()), canal(frente.greenF(), fundo.greenF()),
                            canal(frente.blueF(), fundo.blueF()), float(a));
}

double pior(const QColor &cor, const QList<QColor> &fundos)
{
    double m = 21;
    for (const QColor &f : fundos)
        m = std::min(m, razao(sobre(cor, f), f));
    return m;
}

QColor legivel(const QColor &cor, const QList<QColor> &fundos, double minimo)
{
    if (fundos.isEmpty() || pior(cor, fundos) >= minimo)
        return cor;
    // Remembered per colour, backgrounds and target: texts repaint often.
    static QHash<QString, QColor> lembrados;
    QString chave = cor.name(QColor::HexArgb) + QString::number(minimo);
    for (const QColor &f : fundos)
        chave += f.name(QColor::HexArgb);
    if (const auto it = lembrados.constFind(chave); it != lembrados.cend())
        return *it;
    // As people see it on the first background, then moved step by step
    // towards black and towards white; the nearer one that reads wins.
    const QColor base = sobre(cor, fundos.first());
    QColor achado;
    for (int passo = 1; passo <= 50 && !achado.isValid(); ++passo) {
        const double t = passo / 50.0;
        for (const QColor &alvo : {QColor(Qt::black), QColor(Qt::white)}) {
            const QColor c = misturar(base, alvo, t);
            if (pior(c, fundos) >= minimo) {
                achado = c;
                break;
            }
        }
    }
    if (!achado.isValid())
        achado = pior(Qt::black, fundos) >= pior(Qt::white, fundos) ? QColor(Qt::black) : QColor(Qt::white);
    if (lembrados.size() > 4096)
        lembrados.clear();
    lembrados.insert(chave, achado);
    return achado;
}

QColor tintaSobre(const QColor &fundo, const Tema &t, double minimo)
{
    const QColor pagina = sobre(t.pagina, Qt::black);
    const QList<QColor> tintas{QColor(Qt::white), pagina, QColor(Qt::black)};
    for (const QColor &c : tintas)
        if (razao(c, fundo) >= minimo)
            return c;
    return razao(Qt::black, fundo) >= razao(Qt::white, fundo) ? QColor(Qt::black) : QColor(Qt::white);
}

QList<QColor> fundosDaPagina(const Tema &t)
{
    const QColor pagina = sobre(t.pagina, Qt::black);
    return {pagina, sobre(comOpacidade(t.texto, FundoDoTema::opacidadeBrilho(t)), pagina),
            sobre(QColor::fromRgbF(0, 0, 0, float(FundoDoTema::opacidadeVinheta(t))), pagina)};
}

QList<QColor> comCamada(const QList<QColor> &fundos, const QColor &camada)
{
    QList<QColor> r;
    r.reserve(fundos.size());
    for (const QColor &f : fundos)
        r << sobre(camada, f);
    return r;
}

QList<QColor> fundosSob(const QWidget *w, const Tema &t)
{
    QList<const QWidget *> cadeia;
    for (const QWidget *p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        cadeia.prepend(p);
    QList<QColor> fundos = fundosDaPagina(t);
    for (const QWidget *p : cadeia) {
        if (auto *s = qobject_cast<const ModificadorSuperficie *>(p)) {
            const ModificadorSuperficie::Aparencia a = ModificadorSuperficie::aparencia(s->tipo(), t);
            fundos = comCamada(fundos, a.fundo);
            if (a.material.alpha() > 0)
                fundos = comCamada(fundos, a.material);
        } else if (const QVariant v = p->property(propriedade); v.isValid()) {
            fundos = comCamada(fundos, reinterpret_cast<Camada>(v.value<quintptr>())(t));
        }
    }
    return fundos;
}

QColor paraTexto(const QWidget *w, const QColor &cor, const Tema &t, double minimo)
{
    return legivel(cor, fundosSob(w, t), minimo);
}

void marcarCamada(QWidget *w, Camada camada)
{
    w->setProperty(propriedade, QVariant::fromValue(reinterpret_cast<quintptr>(camada)));
}

} // namespace Contraste
