#pragma once
// What the tray panel shows for a profile, as values the view lays out: the
// shortcut buttons and whether each can be pressed, how many session chips
// and the "+N" after them, the count words, the copy button's address and
// help text, and the network summary line.
#include "core/rede/Modelos.h"
#include "core/janela/Secoes.h"

#include <QList>
#include <QString>
#include <optional>

namespace RegrasDaBandeja {

enum class Acao { abrirSecao, abrirVarkelo, copiarLink };

struct Atalho {
    QString rotulo;
    Acao acao;
    std::optional<SecaoPainel> secao; // for abrirSecao
    bool forte = false;
    bool habilitado = true;
    bool operator==(const Atalho &) const = default;
};

// The shortcut row of a profile, in order; the first one is the strong one.
QList<Atalho> atalhos(Perfil perfil, const std::optional<EscopoDisponivel> &escopo, bool temStatus);

// The session chips: the first `maximoDeChips` sessions, then "+" and how
// many are beyond them (empty when none are).
constexpr int maximoDeChips = 9;
int chipsMostrados(qsizetype sessoes);
QString excedente(qsizetype sessoes);

// "conexão" for exactly one, else "conexões".
QString palavraConexoes(qint64 n);
// Projects of the scope not archived, and "projeto ativo"/"projetos ativos".
qint64 projetosAtivos(const EscopoDisponivel &escopo);
QString palavraProjetos(qint64 n);
// Whether the "gestão" block shows a count (a scope that administers).
bool mostraProjetos(const std::optional<EscopoDisponivel> &escopo);

// The address "Copiar link" takes: the name address, else the IP one.
std::optional<QString> linkParaCopiar(const std::optional<QString> &urlNome, const std::optional<QString> &urlIp);
// Its help text: the address, else "Sem rede local".
QString ajudaDoCopiar(const std::optional<QString> &urlNome, const std::optional<QString> &urlIp);

// The local name in the header, "este Mac" without one.
QString nomeNoCabecalho(const std::optional<QString> &nomeLocal);

// The network summary under "Rede do set".
struct ResumoRede {
    enum class Caso { preferido, nenhumEscolhido, vazio } caso = Caso::vazio;
    QString texto;               // the preferred server's label, or the sentence
    bool esteComputador = false; // the preferred server is this machine
    bool operator==(const ResumoRede &) const = default;
};
ResumoRede resumoRede(const std::optional<StatusResposta> &status);

// The footer's first button: "Parar servidor" while a status exists or the
// child runs, else "Iniciar servidor".
bool rodapeParar(bool temStatus, bool processoRodando);

} // namespace RegrasDaBandeja
