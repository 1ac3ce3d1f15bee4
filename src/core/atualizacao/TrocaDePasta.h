#pragma once
// Puts an unpacked, checked pacote in place inside a folder by renames only,
// and puts right what a swap cut short by a crash or a kill left behind.
//
// During a swap, the folder's parent holds the set-aside folder
// "servidor.velho-XXXXXX": the entries being replaced, under "antigo", and
// the journal "diario" (which names are swapped and which existed before).
// The swap commits when the journal is removed; a journal found at the next
// start means the swap was cut short, and limparSobras undoes it.
//
// Also the few file moves the updaters share: none of them follows a link.
#include <QByteArray>
#include <QString>
#include <optional>

namespace TrocaDePasta {

// Replaces the entries of `pasta` with those of the staged folder `preparo`
// (beside `pasta`, on the same disk). "js" and "css" always go, so that no
// stale asset of an older build survives; "data" is never replaced: its files
// go in only where `pasta` has none. On failure everything is put back as it
// was and the reason is returned.
std::optional<QString> trocarEntradas(const QString &preparo, const QString &pasta);

// Replaces the folder `atual` with the folder `novo` by two renames, the
// current one set aside as "<atual>.velho" meanwhile and put back on failure.
// `novo` is left for the caller. The reason of a failure, or nothing.
std::optional<QString> trocarPasta(const QString &novo, const QString &atual);

// What an update of `pasta` cut short leaves in its parent: a swap undone,
// staging ("servidor.novo-*") and set-aside folders, temporary downloads
// ("pacote-servidor-*", "pacote-editor-*"); inside it, the editor's staging
// folder ("mirelune.novo") and its set-aside copy, put back when the new one
// never arrived.
void limparSobras(const QString &pasta);

// ---- file moves that never follow a link
// Something, even a dangling link, has that name.
bool existeSemSeguir(const QString &caminho);
// Removes a file, a link or a whole folder.
void remover(const QString &caminho);
// rename(2): replaces an empty folder or a file at `para`.
bool renomear(const QString &de, const QString &para);
// Writes the whole file or leaves the old one.
bool gravarAtomico(const QString &caminho, const QByteArray &dados);
// Copies a file, a symbolic link or a folder tree. False on the first failure.
bool copiarArvore(const QString &origem, const QString &destino);

} // namespace TrocaDePasta
