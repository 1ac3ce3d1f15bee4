#pragma once
// The card shown while outside the panel: how entering goes (entering, an
// error, or the offer to enter with the stored token), "Entrar" and "Abrir no
// navegador".
#include <QPointer>
#include <QWidget>
#include <functional>

class PainelRemoto;

namespace Desenvolvimento {

class CartaoDeEntrada : public QWidget {
public:
    // `entrar` enters the panel (the section picks the token).
    CartaoDeEntrada(PainelRemoto *painel, std::function<void()> entrar);

private:
    QPointer<PainelRemoto> m_painel;
};

} // namespace Desenvolvimento
