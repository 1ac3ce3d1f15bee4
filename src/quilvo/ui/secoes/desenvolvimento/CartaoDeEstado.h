#pragma once
// The card of what is on the air: who entered (and as admin or read-only),
// each piece's version coloured against the code's, what the AI does now,
// and the buttons to the full panel, "Levar até o fim" (admin) and "Sair".
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class PainelRemoto;

namespace Desenvolvimento {

class CartaoDeEstado : public QWidget {
public:
    // `abrirJanela` opens the panel window (at a given place, or its start).
    CartaoDeEstado(PainelRemoto *painel, std::function<void(const std::optional<QString> &)> abrirJanela);

private:
    QPointer<PainelRemoto> m_painel;
};

} // namespace Desenvolvimento
