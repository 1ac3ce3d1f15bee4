#pragma once
// Quilvo's own settings store (~/.config/Quilvo/Quilvo.conf) and the one list
// of its keys. A key is written and read only through these names: the
// spellings are stored on people's disks and never change.
#include <QSettings>
#include <QString>

class AjustesQuilvo : public QSettings {
public:
    AjustesQuilvo()
        : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quilvo"), QStringLiteral("Quilvo"))
    {}
};

namespace ChaveDeAjuste {
// The server's folder, picked by hand or the managed one.
inline const QString pastaRepo = QStringLiteral("pastaRepo");
// The local server's address.
inline const QString baseURL = QStringLiteral("baseURL");
inline const QString iniciarServidorAutomaticamente = QStringLiteral("iniciarServidorAutomaticamente");
inline const QString mostrarLuzAtividade = QStringLiteral("mostrarLuzAtividade");
// Theme id of the catalogue.
inline const QString tema = QStringLiteral("tema");
inline const QString perfil = QStringLiteral("perfil");
// True when the token lives in the Secret Service instead of the token file.
inline const QString tokenNoKeychain = QStringLiteral("tokenNoKeychain");
// Written just before an app update swaps the program: whether the server
// ran, so the new program starts it again.
inline const QString subirServidorAposAtualizar = QStringLiteral("subirServidorAposAtualizar");
// The main window's last section.
inline const QString secaoPainel = QStringLiteral("secaoPainel");
// The person stopped the server; it stays stopped across starts.
inline const QString servidorParadoPelaPessoa = QStringLiteral("servidorParadoPelaPessoa");
// Desktop notifications about the set (restarts, updates) on or off.
inline const QString mostrarNotificacoes = QStringLiteral("mostrarNotificacoes");
// The app build that ran last, to tell an installed update on the next start.
inline const QString versaoDoAppVista = QStringLiteral("versaoDoAppVista");
// The note on how to get a tray icon was shown (a desktop without a tray).
inline const QString avisoSemBandejaDado = QStringLiteral("avisoSemBandejaDado");
// The main window's geometry.
inline const QString geometriaDaJanela = QStringLiteral("QuilvoPainel");
} // namespace ChaveDeAjuste
