#pragma once
#include "ondrel/FocoDeTeclado.h"
#include <QFocusEvent>
// The profile selector: one capsule with a button per profile; a highlight
// capsule sits behind the chosen one and slides to the next on a spring
// (response 0.32 s, damping 0.82). Full form in the overview and the
// settings, compact form in the tray panel. Bound both ways to
// AppState::perfil.
#include <QPointer>

#include "ondrel/Componente.h"
#include "ondrel/Movimento.h"
#include "core/janela/Secoes.h"

class AppState;

class SeletorDePerfil : public FocoDeTeclado<ComponenteOndrel> {
    Q_OBJECT
public:
    explicit SeletorDePerfil(AppState *estado, bool compacto = false, QWidget *pai = nullptr);

    Perfil perfil() const { return m_perfil; }
    bool compacto() const { return m_compacto; }
    // Where each profile's button lies, and where the highlight is drawn now.
    QRectF retanguloDoBotao(Perfil p) const;
    QRectF destaque() const { return m_destaque; }

    // Puts the highlight on the chosen profile at once (previews).
    void concluirMovimento();

    static const QList<Perfil> &perfis();
    static QString rotulo(Perfil p);
    static QString descricao(Perfil p);
    static Mola mola() { return Molas::deslize; }
    static constexpr qreal margem = 3;
    static constexpr qreal entreBotoes = 2;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void perfilEscolhido(Perfil p);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void mostrar(Perfil p, bool animar);
    void escolher(Perfil p);
    QFont fonte(bool escolhido) const;
    qreal larguraDoBotao(Perfil p) const;
    qreal alturaDoBotao() const;

    QPointer<AppState> m_estado;
    bool m_compacto;
    Perfil m_perfil = Perfil::set;
    QRectF m_destaque;
    AnimacaoMola *m_anim = nullptr;
    bool m_montado = false;
};
