#pragma once
// The admin's conversation with the AI: its messages (rebuilt on each change
// and scrolled to the newest), the question field with "Perguntar", and
// "Parar", "Conversa nova" and "Abrir no Painel".
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BotaoOndrel;
class PainelRemoto;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class Texto;

namespace Desenvolvimento {

class CartaoDaConversa : public QWidget {
public:
    CartaoDaConversa(PainelRemoto *painel, std::function<void(const std::optional<QString> &)> abrirJanela);

    // The question being typed.
    QString pergunta() const;
    void setPergunta(const QString &p);
    // Sends the typed question (Return in the field, or "Perguntar"); a very
    // first question that fails goes back into the field.
    void mandar();

private:
    void atualizarFalas();
    void atualizarPerguntar();

    QPointer<PainelRemoto> m_painel;
    QScrollArea *m_rolagemFalas = nullptr;
    QVBoxLayout *m_falas = nullptr;
    Texto *m_falasVazias = nullptr;
    QString m_ultimoTexto; // of the last message, to scroll when it changes
    int m_ultimaQuantidade = -1;
    QPlainTextEdit *m_campo = nullptr;
    BotaoOndrel *m_perguntar = nullptr;
};

} // namespace Desenvolvimento
