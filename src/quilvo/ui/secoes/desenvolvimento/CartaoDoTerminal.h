#pragma once
// The admin's live terminal: the last lines of the panel's terminal (time,
// then the line coloured by its kind), the count of lines kept, scrolling to
// the newest as they arrive; Ctrl+C copies the selected lines.
#include <QPointer>
#include <QWidget>

class PainelRemoto;
class QListView;

namespace Desenvolvimento {

class CartaoDoTerminal : public QWidget {
public:
    explicit CartaoDoTerminal(PainelRemoto *painel);
    // Lays the list out again and shows its newest line (lines that arrived
    // while the section was away).
    void mostrarOFim();

private:
    QPointer<PainelRemoto> m_painel;
    QListView *m_lista = nullptr;
};

} // namespace Desenvolvimento
