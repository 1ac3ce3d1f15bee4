// The tray panel offscreen, against the stand-in local server: what it shows
// per profile, how it opens, closes and follows its content, the 2 s / 10 s
// polling switch, and the icon's image.
#include "Ambiente.h"
#include "core/atualizacao/AtualizadorApp.h"
#include "core/supervisao/AppState.h"
#include "quilvo/ui/bandeja/Bandeja.h"
#include "ondrel/BotaoOndrel.h"
#include "ondrel/Contraste.h"
#include "quilvo/ui/componentes/ContagemGrande.h"
#include "EstadoDeTeste.h"
#include "ondrel/EtiquetaDeEstado.h"
#include "quilvo/ui/secoes/FluxoDeChips.h"
#include "quilvo/ui/bandeja/AparenciaDaBarra.h"
#include "quilvo/ui/bandeja/IconeDaBandeja.h"
#include "quilvo/ui/bandeja/IndicadorDaBandeja.h"
#include "quilvo/ui/bandeja/ItemDeStatus.h"
#include "quilvo/ui/bandeja/ConteudoDaBandeja.h"
#include "ondrel/OndrelFontes.h"
#include "quilvo/ui/bandeja/PainelDaBandeja.h"
#include "quilvo/ui/bandeja/JanelaFlutuanteDaBandeja.h"
#include "ServidorLocal.h"
#include "quilvo/ui/janela/IconeDoApp.h"
#include "quilvo/ui/janela/TelaLogin.h"
#include "ondrel/TemaAtual.h"
#include "quilvo/ui/componentes/Texto.h"

#include <QRegularExpression>
#include <QApplication>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QJsonArray>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QScopeGuard>
#include <QXmlStreamReader>

namespace {

QString portaMorta() { return QStringLiteral("http://127.0.0.1:%1").arg(Ambiente::portaLivre()); }

QJsonArray sessoes(int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(QJsonObject{{"iniciais", QStringLiteral("P%1").arg(i)}, {"projeto", "Novela"}, {"rede", "wifi"}});
    return a;
}

template <class T>
T *achar(QWidget *raiz, const char *nome)
{
    return raiz->findChild<T *>(QString::fromLatin1(nome));
}

QStringList rotulos(PainelDaBandeja *p)
{
    QStringList r;
    for (BotaoOndrel *b : p->atalhos())
        r << b->text();
    return r;
}

} // namespace


// A stand-in xfconf on a connection of its own to the session bus (Qt D-Bus
// calls an object of the same connection directly): the panel's properties
// and the GTK theme, each answer held until the test lets it go.
class XfconfDeTeste : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.xfce.Xfconf")
public:
    QVariantMap paineis;
    QString temaGtk = QStringLiteral("Adwaita");
    QList<QDBusMessage> esperando;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("xfconf-de-teste"));

    void responderTodos()
    {
        for (const QDBusMessage &m : std::exchange(esperando, {})) {
            const QString canal = m.arguments().value(0).toString();
            bus.send(
                canal == QLatin1String("xfce4-panel") ? m.createReply(QVariant::fromValue(paineis))
                                                      : m.createReply(QVariant::fromValue(QDBusVariant(temaGtk))));
        }
    }
    void mudar(const QString &canal, const QString &propriedade, const QVariant &valor)
    {
        QDBusMessage s = QDBusMessage::createSignal(QStringLiteral("/org/xfce/Xfconf"), QStringLiteral("org.xfce.Xfconf"),
                                                    QStringLiteral("PropertyChanged"));
        s << canal << propriedade << QVariant::fromValue(QDBusVariant(valor));
        bus.send(s);
    }

public slots:
    QVariantMap GetAllProperties(const QString &, const QString &, const QDBusMessage &m)
    {
        m.setDelayedReply(true);
        esperando << m;
        return {};
    }
    QDBusVariant GetProperty(const QString &, const QString &, const QDBusMessage &m)
    {
        m.setDelayedReply(true);
        esperando << m;
        return {};
    }
};

class TesteDaBandeja : public QObject {
    Q_OBJECT

    QTemporaryDir recursos;

private slots:
    // Painting must never trip Qt's painter checks (nested effects do).
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|paint device"))); }

    void initTestCase()
    {
        OndrelFontes::registrar();
        QVERIFY(Ambiente::recursosComNodeDoSistema(recursos.path()));
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
    }

    void conteudoPorPerfil()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        // A pile of sessions, an absent "correndo", a huge build text.
        s.controle(QStringLiteral("status"),
                   {{"conexoes", 1}, {"correndo", QJsonValue::Null}, {"build", QString(300, QLatin1Char('x'))}});
        s.controle(QStringLiteral("presenca"), {{"sessoes", sessoes(12)}});
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->carregarEscopo(0);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 20000);
        e->atualizarStatus();
        QTRY_VERIFY_WITH_TIMEOUT(e->status() && e->sessoes().size() == 12, 20000);

        ConteudoDaBandeja c(e.get(), false);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        PainelDaBandeja *p = c.painel();
        QVERIFY(p);
        QVERIFY(!c.login());

        auto *conexoes = achar<ContagemGrande>(p, "conexoes");
        QCOMPARE(conexoes->numero(), 1);
        QCOMPARE(conexoes->palavras(), QStringLiteral("conexão"));
        QVERIFY(!achar<QWidget>(p, "no-ar")->isVisible());
        QVERIFY(p->etiqueta()->texto().startsWith(QStringLiteral("No ar · geração xxx")));

        // set: nine chips and "+3"; the shortcuts of the profile
        e->setPerfil(Perfil::set);
        QTRY_COMPARE(achar<FluxoDeChips>(p, "chips")->quantidade(), 9);
        {
            // "+3" follows the last chip on its line, never detached at the
            // far right.
            auto *chips = achar<FluxoDeChips>(p, "chips");
            QCOMPARE(chips->excedente(), QStringLiteral("+3"));
            const std::optional<QRectF> mais = chips->posicaoDoExcedente();
            QVERIFY(mais);
            const QRectF ultimo = chips->posicoes().at(8);
            if (mais->top() == ultimo.top())
                QCOMPARE(mais->left(), ultimo.right() + 6);
            else // the line was full: it starts the next one
                QCOMPARE(mais->left(), 0.0);
            QVERIFY(mais->right() <= chips->width());
        }
        QCOMPARE(rotulos(p), (QStringList{"Painel", "Varkelo", "Copiar link"}));

        // gestão: the active projects of the scope
        e->setPerfil(Perfil::gestao);
        QCOMPARE(rotulos(p), (QStringList{"Projetos", "Pessoas", "Varkelo"}));
        QVERIFY(achar<ContagemGrande>(p, "projetos-ativos"));
        QVERIFY(p->atalhos()[0]->isEnabled());

        // técnico: the network block and the complete update row; the short
        // row never shows
        e->setPerfil(Perfil::tecnico);
        QCOMPARE(rotulos(p), (QStringList{"Diário", "Rede", "Copiar link"}));
        QVERIFY(achar<Texto>(p, "resumo-rede"));
        QVERIFY(!achar<QWidget>(p, "linha-curta")->isVisible());

        // nothing stretches the panel: 12 sessions, a 300-character build
        QCOMPARE(p->width(), PainelDaBandeja::largura);
        QVERIFY(c.sizeHint().width() <= 340);

        // one session, then 500: one chip, then nine and "+491"
        e->setPerfil(Perfil::set);
        s.controle(QStringLiteral("presenca"), {{"sessoes", sessoes(500)}});
        s.controle(QStringLiteral("status"), {{"conexoes", 0}, {"correndo", true}});
        e->atualizarStatus();
        QTRY_COMPARE_WITH_TIMEOUT(achar<FluxoDeChips>(p, "chips")->excedente(), QStringLiteral("+491"), 20000);
        QCOMPARE(achar<FluxoDeChips>(p, "chips")->quantidade(), 9);
        QTRY_COMPARE(conexoes->palavras(), QStringLiteral("conexões"));
        QVERIFY(achar<QWidget>(p, "no-ar")->isVisible());
        QVERIFY(c.sizeHint().width() <= 340);

        // "Fechar" stops the server before quitting
        bool fechou = false;
        c.definirAoFechar([&] { fechou = true; });
        QTest::mouseClick(p->botaoFechar(), Qt::LeftButton);
        QVERIFY(fechou);
    }

    // A profile or theme change crossfades the panel's content: a picture
    // of the old look lies over it and fades away (at once without motion).
    void trocaDePerfilEsmaece()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->carregarEscopo(0);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 20000);
        ConteudoDaBandeja c(e.get(), false);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        PainelDaBandeja *p = c.painel();
        const QByteArray antes = qgetenv("ONDREL_REDUZIR_MOVIMENTO");
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "0");
        e->setPerfil(e->perfil() == Perfil::set ? Perfil::tecnico : Perfil::set);
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("fotoQueSome")));
        QTRY_VERIFY(!p->findChild<QWidget *>(QStringLiteral("fotoQueSome")));
        // A new theme: the whole content crossfades from the old look.
        const QString tema = TemaAtual::instancia()->temaId();
        TemaAtual::instancia()->definirTemaId(tema == QLatin1String("theme-apple-light")
                                                  ? QStringLiteral("theme-apple-dark")
                                                  : QStringLiteral("theme-apple-light"));
        QVERIFY(c.findChild<QWidget *>(QStringLiteral("fotoQueSome")));
        TemaAtual::instancia()->definirTemaId(tema);
        QTRY_VERIFY(!c.findChild<QWidget *>(QStringLiteral("fotoQueSome")));
        qputenv("ONDREL_REDUZIR_MOVIMENTO", "1");
        e->setPerfil(Perfil::gestao);
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("fotoQueSome")));
        qputenv("ONDREL_REDUZIR_MOVIMENTO", antes);
    }

    void gestaoSemAdministrar()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenLimitado());
        e->setPerfil(Perfil::gestao);
        e->carregarEscopo(0);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 20000);
        ConteudoDaBandeja c(e.get(), false);
        PainelDaBandeja *p = c.painel();
        QVERIFY(p);
        QVERIFY(achar<Texto>(p, "sem-projetos"));
        QVERIFY(!p->atalhos()[0]->isEnabled());
        QVERIFY(!p->atalhos()[1]->isEnabled());
    }

    void semEscopoMostraOLogin()
    {
        auto e = estadoPara(portaMorta(), QString());
        ConteudoDaBandeja c(e.get(), true);
        QVERIFY(c.login());
        QVERIFY(!c.login()->podeVoltar());
        QVERIFY(!c.painel());
        QCOMPARE(c.login()->width() > 0 || c.login()->minimumWidth() == ConteudoDaBandeja::larguraDoLogin, true);
    }

    // A saved token is a person logged in, even with the server stopped
    // and no scope: the panel with the server stopped and "Iniciar", never
    // the login form. A token typed in the form waits for its scope.
    void tokenSalvoSemServidorMostraOPainel()
    {
        auto e = estadoPara(portaMorta(), QStringLiteral("token-salvo"));
        ConteudoDaBandeja c(e.get(), true);
        QVERIFY(!c.login());
        QVERIFY(c.painel());
        QVERIFY(!e->escopo());

        auto semToken = estadoPara(portaMorta(), QString());
        ConteudoDaBandeja d(semToken.get(), true);
        QVERIFY(d.login());
        semToken->setToken(QStringLiteral("digitado"));
        QVERIFY(d.login()); // until its scope loads
        semToken->setToken(QString());
        QVERIFY(d.login());
    }

    void abreFechaEPolling()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->carregarEscopo(0);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 20000);
        e->iniciarPolling(10);

        Bandeja *b = Bandeja::compartilhado();
        b->definirAoFechar([] {});
        b->instalar(e.get());
        b->definirRetanguloDoIcone(QRect(300, 0, 24, 24));

        // toggle: opens with the 2-second poll
        b->alternar();
        QVERIFY(b->aberto());
        JanelaFlutuanteDaBandeja *painel = b->painel();
        QVERIFY(QTest::qWaitForWindowExposed(painel));
        QTRY_COMPARE(e->timerStatus()->interval(), 2000);
        QTRY_COMPARE(painel->opacidade(), 1.0);
        // placed under the icon: centred, 5 below
        QCOMPARE(painel->width(), PainelDaBandeja::largura);
        QCOMPARE(painel->x(), 312 - PainelDaBandeja::largura / 2);
        QCOMPARE(painel->y(), 29);
        // Opening the main window reloads the scope, which restarts the
        // polling: still every 2 seconds while the panel is on screen.
        const QPointer<QTimer> antes = e->timerStatus();
        e->carregarEscopo(6);
        QTRY_VERIFY(e->timerStatus() != antes);
        QCOMPARE(e->timerStatus()->interval(), 2000);

        // Escape closes; back to 10 seconds once it is gone
        QSignalSpy fechou(b, &Bandeja::fechou);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(painel, &esc);
        QTRY_VERIFY(!painel->isVisible());
        QCOMPARE(fechou.count(), 1);
        QTRY_COMPARE(e->timerStatus()->interval(), 10000);
        QVERIFY(!b->conteudo());

        // reopening during the fade-out leaves it open
        b->abrir();
        QTRY_COMPARE(painel->opacidade(), 1.0);
        b->fechar();
        QVERIFY(painel->isVisible());
        b->abrir();
        QTest::qWait(JanelaFlutuanteDaBandeja::saidaMs * 3);
        QVERIFY(painel->isVisible());
        QVERIFY(b->aberto());
        QTRY_COMPARE(painel->opacidade(), 1.0);
        QCOMPARE(e->timerStatus()->interval(), 2000);

        // losing activation closes; the icon's click that caused it does not
        // open it again, a later one does
        QEvent desativar(QEvent::WindowDeactivate);
        QApplication::sendEvent(painel, &desativar);
        QVERIFY(!b->aberto());
        b->cliqueNoIcone();
        QVERIFY(!b->aberto());
        QTRY_VERIFY(!painel->isVisible());
        QTest::qWait(Bandeja::mesmoCliqueMs + 50);
        b->cliqueNoIcone();
        QVERIFY(b->aberto());
        // a second click on the icon closes it
        b->cliqueNoIcone();
        QVERIFY(!b->aberto());
        QTRY_VERIFY(!painel->isVisible());
    }

    void segueOTamanhoDoConteudo()
    {
        ServidorLocal s;
        QVERIFY(s.iniciar());
        s.controle(QStringLiteral("presenca"), {{"sessoes", QJsonArray()}});
        auto e = estadoPara(s.urlTexto(), ServidorLocal::tokenDemo());
        e->setPerfil(Perfil::set);
        e->carregarEscopo(0);
        QTRY_VERIFY_WITH_TIMEOUT(e->escopo(), 20000);
        Bandeja *b = Bandeja::compartilhado();
        b->definirAoFechar([] {});
        b->instalar(e.get());
        b->definirRetanguloDoIcone(QRect(QGuiApplication::primaryScreen()->geometry().right() - 30, 0, 24, 24));
        b->abrir();
        JanelaFlutuanteDaBandeja *painel = b->painel();
        QVERIFY(QTest::qWaitForWindowExposed(painel));
        QTRY_VERIFY(e->status());
        QTRY_COMPARE(painel->height(), b->conteudo()->sizeHint().height());
        const int antes = painel->height();
        // near the right edge: the panel's right edge stays 8 from the screen's
        const QRect tela = painel->screen()->availableGeometry();
        QCOMPARE(painel->geometry().right() + 1, tela.right() + 1 - 8);

        // the technician's block is taller: the panel grows with it
        e->setPerfil(Perfil::tecnico);
        QTRY_VERIFY(painel->height() > antes + 1);
        QTRY_COMPARE(painel->height(), b->conteudo()->sizeHint().height());
        b->fechar();
        QTRY_VERIFY(!painel->isVisible());
    }

    // The short update row speaks for a few stages; for the others (a failed
    // check among them) neither it nor its place takes any room.
    void linhaCurtaSemBuraco_data()
    {
        QTest::addColumn<Etapa::Caso>("caso");
        QTest::addColumn<bool>("fala");
        QTest::newRow("falhou") << Etapa::Caso::falhou << false;
        QTest::newRow("verificando") << Etapa::Caso::verificando << false;
        QTest::newRow("em dia") << Etapa::Caso::emDia << false;
        QTest::newRow("baixando") << Etapa::Caso::baixando << true;
        QTest::newRow("pronta") << Etapa::Caso::pronta << true;
        QTest::newRow("sem permissão") << Etapa::Caso::semPermissao << true;
    }
    void linhaCurtaSemBuraco()
    {
        QFETCH(Etapa::Caso, caso);
        QFETCH(bool, fala);
        auto e = estadoPara(portaMorta(), ServidorLocal::tokenDemo());
        e->setPerfil(Perfil::set);
        ConteudoDaBandeja c(e.get(), false);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        PainelDaBandeja *p = c.painel();
        QVERIFY(p);
        // the floating window takes the content's size hint (see
        // segueOTamanhoDoConteudo): the hint is what must not grow
        const int compacto = p->sizeHint().height();
        // through a running check, as in real life
        e->atualizadorApp()->definirEtapa({Etapa::Caso::verificando, {}});
        e->atualizadorApp()->definirEtapa({caso, QStringLiteral("2.0")});
        QCOMPARE(achar<QWidget>(p, "linha-curta")->isVisible(), fala);
        QCoreApplication::processEvents();
        if (fala)
            QVERIFY(p->sizeHint().height() > compacto);
        else
            QCOMPARE(p->sizeHint().height(), compacto);
    }

    void iconeRedesenhaSoQuandoMuda()
    {
        auto e = estadoPara(portaMorta(), QString());
        IconeDaBandeja icone(e.get());
        QCOMPARE(icone.aspecto().luz, LuzAtividade::aparencia(EstadoIcone::parado));
        QSignalSpy mudou(&icone, &IconeDaBandeja::mudou);
        // stopped: no glow, nothing redrawn while idle
        icone.luz()->piscar();
        QTest::qWait(300);
        QCOMPARE(mudou.count(), 0);
        // a glow redraws a few frames and comes back to rest
        icone.luz()->piscar(EstadoIcone::funcionando, std::nullopt);
        QTRY_VERIFY(icone.aspecto().brilho > 0);
        QTRY_COMPARE_WITH_TIMEOUT(icone.aspecto().brilho, 0.0, 3000);
        // a handful of pictures per glow, up and down once: not one per
        // animation frame, and no dip back to rest as the fade is set up
        QVERIFY2(mudou.count() >= 2 && mudou.count() <= 2 * IconeDaBandeja::passosDoBrilho,
                 qPrintable(QString::number(mudou.count())));
        mudou.clear();
        e->setMostrarLuzAtividade(false);
        QCOMPARE(mudou.count(), 1);
        QVERIFY(!icone.aspecto().mostrarLuz);

        // the logo is the 16-point drawing, the light on it or not
        QCOMPARE(IndicadorDaBandeja::tamanhoNatural(false), QSizeF(16, 16));
        QCOMPARE(IndicadorDaBandeja::tamanhoNatural(true), QSizeF(16, 16));
        auto coloridos = [](const QImage &img) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    n += c.alpha() > 0 && c.hslSaturation() > 60;
                }
            return n;
        };
        IndicadorDaBandeja::Aspecto a;
        a.luz = LuzAtividade::aparencia(EstadoIcone::funcionando);
        a.mostrarLuz = false;
        QCOMPARE(coloridos(IndicadorDaBandeja::desenhar(32, 1, a).toImage()), 0);
        a.mostrarLuz = true;
        QVERIFY(coloridos(IndicadorDaBandeja::desenhar(32, 2, a).toImage()) > 10);
    }

    // The logo fills the tray slot whether the light is on or off, the light
    // being a badge in its lower right corner; the drawing is white or black
    // by the bar, whatever Quilvo's theme.
    void logoPreencheOEspacoDaBandeja()
    {
        struct Caso {
            int lado;
            bool luz;
            bool claro;
        };
        for (const Caso c : {Caso{16, false, true}, Caso{16, true, true}, Caso{22, true, false}, Caso{22, false, false},
                             Caso{48, true, true}}) {
            IndicadorDaBandeja::Aspecto a;
            a.luz = LuzAtividade::aparencia(EstadoIcone::funcionando);
            a.mostrarLuz = c.luz;
            a.tracoClaro = c.claro;
            const QImage img = IndicadorDaBandeja::desenhar(c.lado, 1, a).toImage();
            QRect logo, luz;
            int tracos = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor px = img.pixelColor(x, y);
                    if (px.alpha() < 128)
                        continue;
                    if (px.hslSaturation() > 60) {
                        luz |= QRect(x, y, 1, 1);
                    } else {
                        logo |= QRect(x, y, 1, 1);
                        tracos += (px.lightness() > 128) == c.claro;
                    }
                }
            const QString caso = QStringLiteral("%1 px, light %2").arg(c.lado).arg(c.luz);
            QVERIFY2(logo.width() >= c.lado - 2 && logo.height() >= c.lado - 2, qPrintable(caso));
            QVERIFY2(tracos > c.lado, qPrintable(caso)); // drawn in the bar's colour
            QCOMPARE(luz.isValid(), c.luz);
            if (c.luz) {
                // in the lower right corner, a bit under half the slot
                QVERIFY2(luz.right() >= c.lado - 2 && luz.bottom() >= c.lado - 2, qPrintable(caso));
                QVERIFY2(luz.width() >= c.lado * 0.35 && luz.width() <= c.lado * 0.55, qPrintable(caso));
            }
        }
    }

    // Where the host draws our symbolic logo (recoloured for its bar), our
    // pictures split in two: the logo alone as its fallback, the light alone
    // as the overlay over its corner. The SVG draws every shape filled in
    // the class Plasma recolours (GTK recolours fills, never strokes).
    void logoSimbolicoELuzSobreposta()
    {
        auto coloridos = [](const QImage &img) {
            QRect r;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.alpha() > 128 && c.hslSaturation() > 60)
                        r |= QRect(x, y, 1, 1);
                }
            return r;
        };
        auto e = estadoPara(portaMorta(), QString());
        IconeDaBandeja icone(e.get());
        const QList<QImage> logo = icone.imagensDoLogo(), luz = icone.imagensDaLuz();
        QCOMPARE(logo.size(), std::size(IconeDaBandeja::ladosSni));
        QCOMPARE(luz.size(), std::size(IconeDaBandeja::ladosDaLuz));
        for (const QImage &i : logo)
            QVERIFY(!coloridos(i).isValid());
        IndicadorDaBandeja::Aspecto a;
        a.luz = LuzAtividade::aparencia(EstadoIcone::funcionando);
        for (int lado : IconeDaBandeja::ladosDaLuz) {
            // the light fills its square, centred, with room to swell
            const QRect r = coloridos(IndicadorDaBandeja::desenharSelo(lado, 1, a).toImage());
            QVERIFY2(r.width() >= int(lado * IndicadorDaBandeja::fracaoDoSeloNoCanto) - 2 && r.width() <= lado,
                     qPrintable(QStringLiteral("%1 of %2").arg(r.width()).arg(lado)));
            QVERIFY(std::abs(r.center().x() - lado / 2) <= 1);
        }
        a.mostrarLuz = false;
        QVERIFY(!coloridos(IndicadorDaBandeja::desenharSelo(16, 1, a).toImage()).isValid());
        e->setMostrarLuzAtividade(false);
        QVERIFY(icone.imagensDaLuz().isEmpty());

        QFile svg(QStringLiteral(QV_FONTE_DIR "/recursos/icones/hicolor/scalable/status/%1.svg")
                      .arg(QLatin1String(IconeDaBandeja::iconeSimbolico)));
        QVERIFY2(svg.open(QIODevice::ReadOnly), qPrintable(svg.fileName()));
        QXmlStreamReader x(&svg);
        int formas = 0;
        bool folha = false;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto at = x.attributes();
            if (x.name() == QLatin1String("style")) {
                folha = at.value(QLatin1String("id")) == QLatin1String("current-color-scheme");
                continue;
            }
            if (x.name() == QLatin1String("svg"))
                continue;
            ++formas;
            QCOMPARE(at.value(QLatin1String("class")).toString(), QStringLiteral("ColorScheme-Text"));
            QCOMPARE(at.value(QLatin1String("fill")).toString(), QStringLiteral("currentColor"));
            QVERIFY(!at.hasAttribute(QLatin1String("stroke")));
        }
        QVERIFY(!x.hasError());
        QVERIFY(folha);
        QCOMPARE(formas, 4); // ring, V, capsule, dot

        // The item names it and carries the light as its overlay, each
        // change announced once.
        ItemDeStatus item(QStringLiteral("Quilvo"));
        QSignalSpy icones(&item, &ItemDeStatus::NewIcon), sobre(&item, &ItemDeStatus::NewOverlayIcon);
        item.definirIconeDoTema(QLatin1String(IconeDaBandeja::iconeSimbolico), IconeDaBandeja::pastaDoTemaDeIcones());
        item.definirIconeDoTema(QLatin1String(IconeDaBandeja::iconeSimbolico), IconeDaBandeja::pastaDoTemaDeIcones());
        QCOMPARE(item.nomeDoIcone(), QStringLiteral("quilvo-symbolic"));
        QCOMPARE(icones.count(), 1);
        item.definirSobreposicao(luz);
        item.definirSobreposicao(luz);
        QCOMPARE(item.sobreposicao().size(), luz.size());
        QCOMPARE(sobre.count(), 1);
        item.definirSobreposicao({});
        QVERIFY(item.sobreposicao().isEmpty());
        QCOMPARE(sobre.count(), 2);
    }

    void corDoTracoPelaBarra()
    {
        // white on dark bars, black on light ones, and always at least 4.5:1
        struct Caso {
            QColor fundo;
            QColor traco;
        };
        for (const Caso &c : {Caso{QColor(0, 0, 0), Qt::white}, Caso{QColor(0x30, 0x30, 0x30), Qt::white},
                              Caso{QColor(239, 240, 241), Qt::black}, Caso{QColor(0xf6, 0xf5, 0xf4), Qt::black},
                              Caso{QColor(0x2a, 0x5d, 0xb0), Qt::white}, Caso{QColor(0xff, 0xd0, 0x40), Qt::black}}) {
            QCOMPARE(AparenciaDaBarra::tracoPara(c.fundo), c.traco);
            QVERIFY(Contraste::razao(c.fundo, c.traco) >= 4.5);
        }
        QCOMPARE(AparenciaDaBarra::fonteDoAmbiente("ubuntu:GNOME"), AparenciaDaBarra::Fonte::gnome);
        QCOMPARE(AparenciaDaBarra::fonteDoAmbiente("KDE"), AparenciaDaBarra::Fonte::plasma);
        QCOMPARE(AparenciaDaBarra::fonteDoAmbiente("XFCE"), AparenciaDaBarra::Fonte::xfce);
        QCOMPARE(AparenciaDaBarra::fonteDoAmbiente("sway"), AparenciaDaBarra::Fonte::paleta);

        // Plasma: the colour scheme's window colour, unless the Plasma theme
        // has colours of its own; Breeze (light) before anything is written.
        QTemporaryDir config, dados;
        QCOMPARE(AparenciaDaBarra::fundoDoPlasma(config.path(), {dados.path()}), QColor(239, 240, 241));
        auto escrever = [](const QString &f, const QByteArray &texto) {
            QDir().mkpath(QFileInfo(f).path());
            QFile a(f);
            QVERIFY(a.open(QIODevice::WriteOnly));
            a.write(texto);
        };
        escrever(config.filePath("kdeglobals"),
                 "[Colors:View]\nBackgroundNormal=1,2,3\n[Colors:Window]\nBackgroundNormal=32,35,38\n");
        QCOMPARE(AparenciaDaBarra::fundoDoPlasma(config.path(), {dados.path()}), QColor(32, 35, 38));
        escrever(dados.filePath("plasma/desktoptheme/breeze-light/colors"),
                 "[Colors:Window]\nBackgroundNormal=250,250,250\n");
        escrever(config.filePath("plasmarc"), "[Theme]\nname=breeze-light\n");
        QCOMPARE(AparenciaDaBarra::fundoDoPlasma(config.path(), {dados.path()}), QColor(250, 250, 250));

        // XFCE: a solid colour wins; else dark mode or a dark GTK theme
        QCOMPARE(AparenciaDaBarra::fundoDoXfce(1, {1.0, 1.0, 1.0, 1.0}, true, {}), QColor(255, 255, 255));
        QVERIFY(AparenciaDaBarra::fundoDoXfce(0, {1.0, 1.0, 1.0, 1.0}, true, {}).lightnessF() < 0.3);
        QVERIFY(AparenciaDaBarra::fundoDoXfce(0, {}, false, "Adwaita-dark").lightnessF() < 0.3);
        QVERIFY(AparenciaDaBarra::fundoDoXfce(0, {}, false, "Adwaita").lightnessF() > 0.7);
    }

    // XFCE's panel colour is asked of xfconf without waiting: until it
    // answers the icon is drawn for the default dark panel, then it follows
    // the panel's solid colour and its live changes.
    void barraDoXfceSemEsperar()
    {
        XfconfDeTeste xfconf;
        auto &bus = xfconf.bus;
        if (!bus.isConnected() || !bus.registerService(QStringLiteral("org.xfce.Xfconf")))
            QSKIP("no session bus of our own to stand in for xfconf");
        QVERIFY(bus.registerObject(QStringLiteral("/org/xfce/Xfconf"), &xfconf, QDBusConnection::ExportAllSlots));
        auto fim = qScopeGuard([&] {
            bus.unregisterObject(QStringLiteral("/org/xfce/Xfconf"));
            bus.unregisterService(QStringLiteral("org.xfce.Xfconf"));
            QDBusConnection::disconnectFromBus(QStringLiteral("xfconf-de-teste"));
        });
        const auto av = [](const QVariantList &l) { return QVariant::fromValue(l); };
        xfconf.paineis = {{QStringLiteral("/panels"), av({2})},
                          {QStringLiteral("/panels/dark-mode"), true},
                          {QStringLiteral("/panels/panel-2/background-style"), 1},
                          {QStringLiteral("/panels/panel-2/background-rgba"), av({1.0, 1.0, 1.0, 1.0})}};
        qputenv("XDG_CURRENT_DESKTOP", "XFCE");
        auto desfazer = qScopeGuard([] { qunsetenv("XDG_CURRENT_DESKTOP"); });

        AparenciaDaBarra barra;
        QSignalSpy mudou(&barra, &AparenciaDaBarra::mudou);
        QCOMPARE(barra.fonte(), AparenciaDaBarra::Fonte::xfce);
        QVERIFY(barra.fundo().lightnessF() < 0.3); // nothing answered yet
        QVERIFY(QTest::qWaitFor([&] { return xfconf.esperando.size() == 2; }, 5000));
        QCOMPARE(barra.traco(), QColor(Qt::white));
        xfconf.responderTodos();
        QVERIFY(QTest::qWaitFor([&] { return barra.fundo() == QColor(255, 255, 255); }, 5000));
        QCOMPARE(barra.traco(), QColor(Qt::black));
        QCOMPARE(mudou.count(), 1);

        // A change elsewhere in xfconf asks nothing; the panel's does.
        xfconf.mudar(QStringLiteral("xfwm4"), QStringLiteral("/general/theme"), QStringLiteral("Default"));
        xfconf.paineis[QStringLiteral("/panels/panel-2/background-rgba")] = av({0.1, 0.1, 0.1, 1.0});
        xfconf.mudar(QStringLiteral("xfce4-panel"), QStringLiteral("/panels/panel-2/background-rgba"),
                     av({0.1, 0.1, 0.1, 1.0}));
        QVERIFY(QTest::qWaitFor([&] { return xfconf.esperando.size() == 2; }, 5000));
        QTest::qWait(100);
        QCOMPARE(xfconf.esperando.size(), 2);
        xfconf.responderTodos();
        QVERIFY(QTest::qWaitFor([&] { return barra.traco() == QColor(Qt::white); }, 5000));
        QCOMPARE(mudou.count(), 2);
    }

    // Window identity: the panel's own title, its rounded shape for a
    // screen without a compositor, and the app's icon for every window.
    void identidadeDasJanelas()
    {
        QVERIFY(JanelaFlutuanteDaBandeja::titulo() != QStringLiteral("Quilvo"));
        const QRegion forma = JanelaFlutuanteDaBandeja::formaArredondada(QSize(340, 273));
        QVERIFY(!forma.contains(QPoint(1, 1)));
        QVERIFY(!forma.contains(QPoint(338, 271)));
        QVERIFY(forma.contains(QPoint(170, 136)));
        QVERIFY(forma.contains(QPoint(30, 0)));
        QVERIFY(forma.contains(QPoint(0, 136)));
        QVERIFY(!IconeDoApp::icone().pixmap(QSize(32, 32)).isNull());
    }

    // The app's own theme (any of them, light or dark) never changes the
    // tray icon's drawing colour: only the bar does.
    void temaDoAppNaoMudaOIcone()
    {
        auto e = estadoPara(portaMorta(), QString());
        IconeDaBandeja icone(e.get());
        const bool antes = icone.aspecto().tracoClaro;
        QSignalSpy mudou(&icone, &IconeDaBandeja::mudou);
        QPalette p = QApplication::palette();
        p.setColor(QPalette::Window, antes ? Qt::black : Qt::white);
        QApplication::setPalette(p);
        p.setColor(QPalette::Window, antes ? Qt::white : Qt::black);
        QApplication::setPalette(p);
        QTest::qWait(50);
        QCOMPARE(icone.aspecto().tracoClaro, antes);
        QCOMPARE(mudou.count(), 0);
    }
};

QTEST_MAIN(TesteDaBandeja)
#include "tst_bandeja.moc"
