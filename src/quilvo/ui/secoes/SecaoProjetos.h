#pragma once
// The projects section: what the person's token administers, grouped by
// producer, núcleo or project. Rows are painted by one delegate over the
// core's list model, so 2,000 projects need no widget each; clicks on a
// row's painted controls call the core's actions. Deleting a project asks
// first (a dialog); every change goes to the server and the lists reload
// from it.
#include "core/admin/ModeloProjetos.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class AcoesDosProjetos;
class AppState;
class BotaoOndrel;
class CaixaDeMarcar;
class CampoDeTexto;
class ListaDeLinhas;
class QMenu;

class SeletorSegmentado;
class Texto;

class SecaoProjetos : public QWidget {
    Q_OBJECT
public:
    // A painted control of a row.
    enum class Controle { ativo, apagar, tags, arquivar };

    explicit SecaoProjetos(AppState *estado, QWidget *pai = nullptr);

    AcoesDosProjetos *acoes() const { return m_acoes; }
    ListaDeLinhas *lista() const { return m_lista; }
    SeletorSegmentado *verPor() const { return m_verPor; }
    // The deletion question while it shows.
    QMessageBox *confirmacao() const { return m_confirmacao; }
    // The "Tags" menu of `linha` (built on demand; shown by a click).
    QMenu *menuDeTags(int linha);
    // Acts on a row's control as a click would.
    void acionar(int linha, Controle c, const QPoint &global = {});
    // The row's controls as a menu, for the keyboard (Return, Space or the
    // menu key on the current row); none for a title or a row in progress.
    QMenu *menuDaLinha(int linha);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

public:
    // Where the controls of a row lie, in row coordinates of `largura`.
    static QList<QPair<Controle, QRectF>> controles(const ModeloProjetos::Linha &l, const QRectF &linha);

private:
    void mostrarConfirmacao();

    QPointer<AppState> m_estado;
    AcoesDosProjetos *m_acoes = nullptr;
    ListaDeLinhas *m_lista = nullptr;
    SeletorSegmentado *m_verPor = nullptr;
    CampoDeTexto *m_novoNucleo = nullptr;
    BotaoOndrel *m_criar = nullptr;
    Texto *m_vazio = nullptr;
    Texto *m_global = nullptr;
    Texto *m_erro = nullptr;
    QPointer<QMessageBox> m_confirmacao;
};
