#pragma once
// The live terminal as a list model: the last 200 lines of
// PainelRemoto::linhas, oldest first. A batch inserts its new rows at the end
// and removes the ones that left the window from the top; rows already shown
// are never rebuilt.
#include "core/painel/PainelRemoto.h"
#include "core/comum/PapelDeCor.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <optional>

class ModeloTerminal : public QAbstractListModel {
    Q_OBJECT
public:
    enum Papel { TextoRole = Qt::DisplayRole, TipoRole = Qt::UserRole + 1, EmRole, ErroRole, IdRole };
    static constexpr int janela = 200;

    // `intervaloMs` > 0: batches that arrive closer than that are shown
    // together (a view then relays out and repaints at most once per frame);
    // 0: every batch at once.
    explicit ModeloTerminal(PainelRemoto *painel, QObject *pai = nullptr, int intervaloMs = 0);

    int rowCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &i, int papel) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The line shown in `linha` (nullptr outside the window).
    const LinhaDoTerminal *linhaEm(int linha) const;
    // Colour of a line by its kind: none stands for the primary text colour.
    static std::optional<PapelDeCor> cor(const QString &tipo, bool erro);

signals:
    // The id of the last row changed (the view scrolls to it).
    void ultimaMudou();

private:
    void seguir();
    void recomecar();

    QPointer<PainelRemoto> m_painel;
    qint64 m_primeiro = 0; // absolute position of row 0 (see linhasDescartadas)
    int m_linhas = 0;
    QTimer *m_adiar = nullptr;
};
