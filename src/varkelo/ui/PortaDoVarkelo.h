#pragma once
// One Varkelo per person. The first launch holds the door (the platform's
// InstanciaUnica, keyed by the person's settings folder); a later launch
// hands over its activation token and ends with 0, and the running one brings
// its window to the front. Quilvo's "Abrir o Varkelo" starts the program, so
// it comes through the same door. Two engines never share one profile. The
// full panel window ("--janela-do-painel", a profile of its own) never takes
// the door.
#include "plataforma/InstanciaUnica.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class PortaDoVarkelo : public QObject {
    Q_OBJECT
public:
    explicit PortaDoVarkelo(QObject *parent = nullptr);

    enum class Papel { primeira, entregue, semResposta };
    // primeira: this launch runs (also when the door cannot be kept: it then
    // runs on its own). entregue: a running Varkelo took over. semResposta:
    // one holds the door but never answered.
    Papel reivindicar(const QStringList &argumentos);

    // Which window comes forward when a later launch arrives.
    void acompanhar(QWidget *janela);

    // Brings `janela` forward: out of the minimised state (back to what it
    // was), raised and activated, with the later launch's activation token
    // where the desktop gives one.
    static void trazerParaFrente(QWidget *janela, const QString &tokenDeAtivacao);

    // The arguments a later launch hands over: its own, plus the activation
    // token of its start ("--ativacao=...") when it has one.
    static QStringList argumentosDeEntrega(const QStringList &proprios);
    static QString tokenDe(const QStringList &argumentos);

Q_SIGNALS:
    void outroLancamento(const QStringList &argumentos);

private:
    InstanciaUnica instancia_;
    QPointer<QWidget> janela_;
};
