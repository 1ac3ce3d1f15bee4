#pragma once
// The direct-link card: this machine's two direct addresses (by name and by
// IP), each with a copy button that confirms for 1.6 s, and, in the full
// form, the explanation and the QR code of either address. The addresses are
// read anew from the system when the card shows and after every poll. A name
// that no one on the network answers for is said so, and the QR goes by IP.
#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class BotaoOndrel;
class ConfirmacaoDeCopia;
class QuadroQr;
class ResolucaoDoNome;
class SeletorDeDois;
class Texto;
class QVBoxLayout;

class CartaoLinkDireto : public QWidget {
    Q_OBJECT
public:
    CartaoLinkDireto(AppState *estado, bool compacto, QWidget *pai = nullptr);

    // The addresses last read (none when absent).
    const std::optional<QString> &urlNome() const { return m_urlNome; }
    const std::optional<QString> &urlIp() const { return m_urlIp; }
    // Replaces what the system says (tests and screenshots of a fixed network).
    // The fixed name counts as answering unless `perguntarPeloNome`, which
    // asks the network about it as the system's own name is asked.
    void fixarEnderecos(std::optional<QString> urlNome, std::optional<QString> urlIp, bool perguntarPeloNome = false);
    // False only once the network said no one answers for the name.
    bool nomeResponde() const;

    bool verQr() const { return m_verQr; }
    void setVerQr(bool v);
    bool qrPeloIp() const { return m_qrPeloIp; }
    void setQrPeloIp(bool v);
    // The address the QR code encodes now (none: nothing drawn).
    std::optional<QString> enderecoDoQr() const;
    const std::optional<QString> &copiado() const;
    // Puts `endereco` on the clipboard and confirms it on its row.
    void copiar(const QString &endereco);

    static constexpr int ladoDoQr = 220;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ler();
    void definirEnderecos(const std::optional<QString> &nome, const std::optional<QString> &ip);
    void reconstruirLinhas();
    void atualizarBotoes();
    void atualizarQr();

    QPointer<AppState> m_estado;
    bool m_compacto;
    bool m_fixo = false;
    bool m_perguntarPeloNome = true;
    ResolucaoDoNome *m_resolucao;
    Texto *m_nomeSemResposta;
    std::optional<QString> m_urlNome, m_urlIp;
    bool m_verQr = false;
    bool m_qrPeloIp = false;
    ConfirmacaoDeCopia *m_copia;
    QVBoxLayout *m_linhas;
    // The copy button of each row and the address it copies.
    QList<QPair<QPointer<BotaoOndrel>, QString>> m_botoes;
    Texto *m_semRede;
    BotaoOndrel *m_botaoQr = nullptr;
    SeletorDeDois *m_seletor = nullptr;
    QuadroQr *m_quadro = nullptr;
};
