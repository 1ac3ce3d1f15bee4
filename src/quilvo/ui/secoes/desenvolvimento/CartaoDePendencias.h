#pragma once
// The admin's card of what waits for the person ("O que espera por você",
// weighted by colour) and what goes on by itself ("Andando sozinho"), with
// when it was last checked; a row opens the panel window at its item.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class PainelRemoto;
class QVBoxLayout;

namespace Desenvolvimento {

class CartaoDePendencias : public QWidget {
public:
    CartaoDePendencias(PainelRemoto *painel, std::function<void(const std::optional<QString> &)> abrirJanela);

private:
    void atualizar();

    QPointer<PainelRemoto> m_painel;
    std::function<void(const std::optional<QString> &)> m_abrirJanela;
    QVBoxLayout *m_linhasMinhas = nullptr;
    QVBoxLayout *m_linhasAndando = nullptr;
    QWidget *m_nadaMeu = nullptr;
    QWidget *m_andandoRotulo = nullptr;
};

} // namespace Desenvolvimento
