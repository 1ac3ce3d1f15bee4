#pragma once
// The token-issuing section: a name, the producers, núcleos and projects to
// give the new token (painted checkable rows over the core's list model),
// "Emitir", and the new token shown once as selectable text. The token is
// never logged, written or stored.
#include <QPointer>
#include <QWidget>

class AppState;
class BotaoOndrel;
class CampoDeTexto;
class AcoesDasPessoas;
class ModeloPessoas;
class QLabel;
class ListaDeLinhas;
class Texto;

class SecaoPessoas : public QWidget {
    Q_OBJECT
public:
    explicit SecaoPessoas(AppState *estado, QWidget *pai = nullptr);

    AcoesDasPessoas *emissao() const { return m_emissao; }
    ModeloPessoas *modelo() const { return m_modelo; }
    ListaDeLinhas *lista() const { return m_lista; }
    BotaoOndrel *botaoEmitir() const { return m_emitir; }
    QLabel *resultado() const { return m_resultado; }
    CampoDeTexto *campoNome() const { return m_nome; }

protected:
    // The scope list by keyboard: Tab lands on its first tickable row,
    // Return ticks as Space does.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void estilizarResultado();

    QPointer<AppState> m_estado;
    AcoesDasPessoas *m_emissao = nullptr;
    ModeloPessoas *m_modelo = nullptr;
    CampoDeTexto *m_nome = nullptr;
    ListaDeLinhas *m_lista = nullptr;
    Texto *m_vazio = nullptr;
    BotaoOndrel *m_emitir = nullptr;
    QLabel *m_resultado = nullptr;
    Texto *m_erro = nullptr;
};
