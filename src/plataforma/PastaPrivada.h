#pragma once
// Folders only this user may touch, for short-lived files the apps hand to
// other programs (the file copied to the clipboard). They live in the user's
// runtime folder, or in the cache folder when there is no private runtime
// folder, never in the shared temporary folder. Nothing here follows a
// symbolic link planted where a private folder should be.
#include <QString>

namespace PastaPrivada {

// <runtime folder>/<nome> when XDG_RUNTIME_DIR is a folder of this user that
// no one else can enter, else <cache folder>/<nome>. Empty when neither base
// is a folder of this user closed to others' writes.
QString caminho(const QString &nome);

// Makes `caminho` a real folder of this user with mode 0700: creates it, or
// removes a symbolic link or file found in its place (the link itself, never
// what it points to). False when that cannot be done or the folder there
// belongs to someone else.
bool preparar(const QString &caminho);

// Removes everything inside `caminho`, subfolders included, without ever
// following a symbolic link: a link inside is removed as a link, and when
// `caminho` itself is a link (or not a folder of this user) nothing is
// touched and the answer is false.
bool esvaziar(const QString &caminho);

} // namespace PastaPrivada
