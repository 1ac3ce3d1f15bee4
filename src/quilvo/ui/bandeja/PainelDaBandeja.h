#pragma once
// What the tray panel shows while somebody is logged in: the header with the
// local name and the compact profile selector, the server card with its
// badge, the profile's block, the short update row, the profile's shortcuts
// and the footer (start or stop, "Fechar"). 340 points wide whatever it
// holds. While any of these is on screen the status poll runs every 2
// seconds; when the last one leaves, every 10 again.
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class BotaoOndrel;
class ConfirmacaoDeCopia;
class ContagemGrande;
class EtiquetaDeEstado;
class EtiquetaDoServidor;
class LinhaAtualizacao;
class PontoVivo;
class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class Texto;

class PainelDaBandeja : public QWidget {
    Q_OBJECT
public:
    explicit PainelDaBandeja(AppState *estado, QWidget *pai = nullptr);
    ~PainelDaBandeja() override;

    static constexpr int largura = 340;
    static constexpr int margem = 16;
    static constexpr int entreLinhas = 14;
    static constexpr double pollAberto = 2;
    static constexpr double pollFechado = 10;
    static constexpr int copiadoMs = 1500;

    // What leaves the panel before a shortcut acts (closing the floating
    // panel), and what "Fechar" does after stopping the server (quitting,
    // unless replaced in tests).
    void definirAoSair(std::function<void()> f) { m_aoSair = std::move(f); }
    void definirAoFechar(std::function<void()> f) { m_aoFechar = std::move(f); }

    // How many panel contents are on screen now.
    static int naTela();

    QList<BotaoOndrel *> atalhos() const { return m_botoes; }
    QAbstractButton *botaoServidor() const { return m_servidor; }
    QAbstractButton *botaoFechar() const { return m_fechar; }
    EtiquetaDeEstado *etiqueta() const { return m_etiqueta; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QWidget *criarCabecalho();
    QWidget *criarCartao();
    void atualizarCartao();
    void atualizarEtiqueta();
    void montarBloco();
    void montarAtalhos();
    void atualizarAtalhos();
    void atualizarRodape();
    void atualizarLinhaCurta();
    void copiar();

    QPointer<AppState> m_estado;
    std::function<void()> m_aoSair;
    std::function<void()> m_aoFechar;
    bool m_naTela = false;

    EtiquetaDoServidor *m_observada = nullptr;
    EtiquetaDeEstado *m_etiqueta = nullptr;
    ContagemGrande *m_conexoes = nullptr;
    QWidget *m_noAr = nullptr;
    PontoVivo *m_ponto = nullptr;
    Texto *m_textoNoAr = nullptr;
    Texto *m_atividade = nullptr;
    QVBoxLayout *m_bloco = nullptr;
    QWidget *m_caixaDoBloco = nullptr;
    QWidget *m_conteudoDoBloco = nullptr;
    LinhaAtualizacao *m_linhaCurta = nullptr;
    QWidget *m_caixaCurta = nullptr;
    QHBoxLayout *m_linhaAtalhos = nullptr;
    QList<BotaoOndrel *> m_botoes;
    ConfirmacaoDeCopia *m_copiado = nullptr;
    QString m_ajudaDoCopiar;
    QAbstractButton *m_servidor = nullptr;
    QAbstractButton *m_fechar = nullptr;
};
