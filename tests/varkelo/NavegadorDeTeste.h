#pragma once
// Stands in for the person's web browser in the web shell's tests: register
// it with QDesktopServices::setUrlHandler (slot "abrir") and it records every
// address that would have been opened.
#include <QList>
#include <QObject>
#include <QUrl>

class NavegadorDeTeste : public QObject {
    Q_OBJECT
public:
    QList<QUrl> abertos;
public Q_SLOTS:
    void abrir(const QUrl &u) { abertos << u; }
};
