#pragma once
// The colour of the bar the tray icon sits on, taken from the desktop that
// draws the bar (never from Quilvo's theme), and followed while it changes:
// GNOME Shell's top bar is dark in both of its schemes; Plasma's panel takes
// the Plasma theme's colours, or the colour scheme's when the theme follows
// it (plasmarc, kdeglobals); XFCE's panel its own background in xfconf (a
// solid colour, or the GTK theme, dark when dark mode is on; asked over the
// bus without waiting, so until xfconf answers the bar counts as XFCE's
// default dark panel). Elsewhere the
// desktop's palette as it was when Quilvo started. The icon's drawing colour
// is chosen against this colour.
#include <QColor>
#include <QObject>

class QFileSystemWatcher;

class AparenciaDaBarra : public QObject {
    Q_OBJECT
public:
    enum class Fonte { gnome, plasma, xfce, paleta };

    explicit AparenciaDaBarra(QObject *parent = nullptr);

    Fonte fonte() const { return m_fonte; }
    QColor fundo() const { return m_fundo; }
    // The colour the logo is drawn in on this bar.
    QColor traco() const { return tracoPara(m_fundo); }

    // White or black, whichever contrasts more with `fundo`.
    static QColor tracoPara(const QColor &fundo);

    // Which desktop draws the bar, from XDG_CURRENT_DESKTOP.
    static Fonte fonteDoAmbiente(const QString &desktop);

    // Plasma's panel colour from the files, in `configuracao` (the config
    // folder) and `dados` (the data folders where Plasma themes live).
    static QColor fundoDoPlasma(const QString &configuracao, const QStringList &dados);
    // XFCE's panel colour from its xfconf values: the background style, the
    // solid colour (r, g, b, a in 0..1), dark mode and the GTK theme's name.
    static QColor fundoDoXfce(int estilo, const QList<double> &rgba, bool modoEscuro, const QString &temaGtk);

signals:
    void mudou();

private slots:
    void reler();
    void mudouNoXfce(const QString &canal, const QString &propriedade);

private:
    void vigiarPlasma();
    void vigiarXfce();
    void lerXfce();
    void definirFundo(const QColor &novo);

    Fonte m_fonte;
    QColor m_fundo;
    QColor m_paletaInicial;
    QFileSystemWatcher *m_arquivos = nullptr;
    int m_leituraXfce = 0;
};
