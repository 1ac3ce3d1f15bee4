#pragma once
// The server's diary: the last 200 lines the server and the supervisor
// wrote, oldest first, live, opening at the newest. A long line wraps over
// as many rows as it needs, so its end can be read; rows are painted only
// in view and a line is laid out from at most a few thousand characters, so
// 200 lines of 10,000 characters scroll as lightly as short ones.
#include <QPointer>
#include <QScrollArea>

#include "ondrel/FocoDeTeclado.h"

class AppState;
class LinhasDoLog;

class SecaoDiario : public FocoDeTeclado<QScrollArea> {
    Q_OBJECT
public:
    explicit SecaoDiario(AppState *estado, QWidget *pai = nullptr);

    // The lines shown now, in order.
    QStringList linhas() const;
    // The rows a line wraps into at `largura`, in order.
    static QStringList pedacosDaLinha(const QString &linha, const QFontMetricsF &fm, qreal largura);
    // Characters per row at `largura`, and how many rows a line's drawn
    // text (TextoDeFora::desenhavel) takes.
    static int colunas(const QFontMetricsF &fm, qreal largura);
    static int quantosPedacos(const QString &desenhavel, int colunas);
    static QFont fonte();

protected:
    // The keyboard ring around the diary while it has Tab focus (the arrow
    // and page keys then scroll it).
    bool event(QEvent *e) override;

private:
    QPointer<AppState> m_estado;
    LinhasDoLog *m_linhas = nullptr;
    bool m_seguindoOFim = true;
};
