#pragma once
// Rules of the sessions section and of its chips: the network groups, the
// colour of a network, the short project name and the face of a chip.
#include "core/comum/PapelDeCor.h"

#include <QList>
#include <QString>
#include <optional>

namespace Sessoes {

// One card of the sessions section: the network key, its title and its
// description.
struct Grupo {
    QString chave;
    QString titulo;
    QString descricao;
};
// "lan-local", "lan-remota", "internet", in this order.
const QList<Grupo> &grupos();

// verde / azul / amarelo for the three keys; textoSec for none or any other.
PapelDeCor corDaRede(const std::optional<QString> &rede);

// The short form of a project name: "—" when absent or empty; otherwise
// without diacritics (Unicode decomposition, marks dropped), upper case, the
// first eight characters.
QString abreviar(const std::optional<QString> &projeto);

// Whether the chip shows an element tile: `elemento` present, not empty and
// not "–".
bool temTile(const std::optional<QString> &elemento);
// The initials drawn in the chip's circle: the first two characters, upper case.
QString iniciaisDoRosto(const QString &iniciais);

} // namespace Sessoes
