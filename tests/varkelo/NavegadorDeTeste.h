#pragma once
// Records what would have gone to the default browser (set as the URL
// handler of "http" and "https" by a test).
#include <QList>
#include <QObject>
#include <QUrl>

class Navegador : public QObject {
    Q_OBJECT
public:
    QList<QUrl> abertos;
public Q_SLOTS:
    void abrir(const QUrl &u) { abertos << u; }
};
