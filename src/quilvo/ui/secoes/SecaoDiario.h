#pragma once
// The server's diary: the last 200 lines the server and the supervisor
// wrote, oldest first, one row each, live. Rows are painted (only those in
// view), and a long line is cut at the width, so 200 lines of 10,000
// characters scroll as lightly as short ones.
#include <QPointer>
#include <QScrollArea>

class AppState;
class LinhasDoLog;

class SecaoDiario : public QScrollArea {
    Q_OBJECT
public:
    explicit SecaoDiario(AppState *estado, QWidget *pai = nullptr);

    // The lines shown now, in order.
    QStringList linhas() const;
    // What one row shows of a line at `largura` (the cut text).
    static QString textoDaLinha(const QString &linha, const QFontMetricsF &fm, qreal largura);
    static QFont fonte();

private:
    QPointer<AppState> m_estado;
    LinhasDoLog *m_linhas = nullptr;
};
