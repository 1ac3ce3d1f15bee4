#pragma once
// The network section: the set's Quilvos as the cloud announces them, each
// with its latency measured from here (filled in row by row), which one is
// this machine, which is the crew's meeting point, and, when the token may
// choose, "Escolher" to pin one or "Automático" to hand the choice back.
// Measuring starts when the view is shown and when the list changes.
#include <QHash>
#include <QPointer>
#include <QWidget>

class AppState;
class AcoesDaRede;
class QPushButton;
class QVBoxLayout;
class Texto;

class SecaoRede : public QWidget {
    Q_OBJECT
public:
    // `prazo`: seconds each Quilvo gets to answer.
    explicit SecaoRede(AppState *estado, double prazo = 3.0, QWidget *pai = nullptr);

    AcoesDaRede *medicao() const { return m_medicao; }
    QPushButton *botaoMedir() const { return m_medir; }
    // The row of a node, if shown.
    QWidget *linha(const QString &nodeId) const { return m_linhas.value(nodeId); }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void montarLinhas();
    void atualizarPings();

    QPointer<AppState> m_estado;
    AcoesDaRede *m_medicao = nullptr;
    QVBoxLayout *m_caixaLinhas = nullptr;
    QHash<QString, QWidget *> m_linhas;
    QHash<QString, Texto *> m_pings;
    Texto *m_erro = nullptr;
    QPushButton *m_medir = nullptr;
};
