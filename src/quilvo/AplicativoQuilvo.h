#pragma once
// Quilvo's application object and its delegate: fonts, the one state object,
// what happens once launching has finished, and the quit path.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AppState;
class NotificacoesDoSet;

class DelegadoQuilvo : public QObject {
    Q_OBJECT
public:
    explicit DelegadoQuilvo(QObject *parent = nullptr) : QObject(parent) {}

    AppState *estado = nullptr;
    QPointer<QWidget> janelaDaBandeja;
    NotificacoesDoSet *notificacoes = nullptr;

    // After the event loop started: status item, "--painel[=secao]", "--bolso".
    void lancamentoConcluido(const QStringList &argumentos);
    // A later launch handed its arguments over: "--painel[=secao]" opens the
    // main window (on that section), anything else the panel, or the main
    // window while there is no tray icon.
    void outroLancamento(const QStringList &argumentos);
    // Before the process ends: the server stops as at any quit.
    void vaiTerminar();
};

class AplicativoQuilvo {
public:
    AplicativoQuilvo();
    DelegadoQuilvo delegado;
};
