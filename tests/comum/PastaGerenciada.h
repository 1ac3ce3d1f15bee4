#pragma once
// Files in and around the managed server folder, for the updater's tests.
#include "plataforma/Plataforma.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// The managed server folder, or `rel` inside it.
inline QString gerenciada(const QString &rel = {})
{
    return rel.isEmpty() ? Plataforma::pastaServidorGerenciada()
                         : QDir(Plataforma::pastaServidorGerenciada()).filePath(rel);
}

// Writes `dados` to `caminho`, making its folders; fails the test when it cannot.
inline void escrever(const QString &caminho, const QByteArray &dados)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(caminho));
    f.write(dados);
}

// A file's content; empty when it cannot be read.
inline QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
