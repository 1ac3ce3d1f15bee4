#pragma once
// Keeps the managed server folder current: seeds it from the copy among the
// app's resources, downloads the server package from the cloud service on the
// first run and whenever the cloud announces another build, fetches it again
// as a rescue when the server will not come up, keeps the editor package
// ("mirelune") in sync and asks the cloud for the first person of a new set.
// The requests are ClienteDaNuvem's, the swap into the folder TrocaDePasta's.
//
// A folder chosen by hand is never touched: callers ask
// ehInstalacaoGerenciada first. Nothing here shows anything; callers put the
// outcome into the app's notice.
//
// Leftovers of an update cut short by a crash or a kill (a swap half done,
// staging folders, temporary downloads, the editor's staging copy) are put
// right by the first operation of a launch that writes. Packages are unpacked
// by ExtracaoDePacote, whose tar never outlives the app.
//
// One object per app (AppState owns it) holds the little state the
// operations share; a test builds a fresh one. Its waits are coroutines on the
// main thread and keep that state alive on their own, so an object may go
// away while one of them still runs. Two applications of a package never run
// at once in a process, whichever objects start them.
#include "core/atualizacao/ClienteDaNuvem.h"
#include "core/comum/Resultado.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class AtualizadorServidor {
public:
    AtualizadorServidor();
    AtualizadorServidor(const AtualizadorServidor &) = delete;
    AtualizadorServidor &operator=(const AtualizadorServidor &) = delete;

    // ---- operations called by the control loop
    // True when `pasta` (a leading "~" expanded, ".", ".." and redundant
    // separators removed) is exactly the managed folder; case-sensitive.
    static bool ehInstalacaoGerenciada(const QString &pasta);

    // Copies the app's seed copy ("servidor" among the resources) into the
    // managed folder unless it already has "node_modules". Never fails.
    void instalarSeNecessario();

    // Downloads and applies the server package unless "server.js" is there.
    QCoro::Task<ResultadoVazio> garantirSistemaBaixado();

    // First person and token of a new set, when "data/pessoas.json" is
    // missing. Never fails; a failed seeding is retried at the next start.
    static QCoro::Task<> semearPessoaSeNecessario(QString token);

    // Applies the cloud's package when its effective build differs from the
    // local one. "Atualizado para " + build when a new build was installed.
    QCoro::Task<std::optional<QString>> verificarEAplicarAtualizacao(std::optional<QString> buildLocal,
                                                                     std::optional<QString> buildRealLocal);

    // Rescue when the server will not come up: downloads the cloud's package,
    // at most once per remote build per launch. True when one was applied.
    QCoro::Task<bool> resgatarSeHouverVersaoNova();

    // Starts an editor sync unless one runs or one started less than 600 s
    // ago. Returns at once.
    void sincronizarEditorEmSegundoPlano();

    // ---- internal steps (public for tests and the benchmark)
    // Downloads "/pacote-servidor-local.tar.gz" to a temporary file next to
    // the managed folder, unpacks it with tar into a fresh staging folder
    // beside it (any gzip tar GNU tar unpacks, whatever made it, with or
    // without entries for its folders; at most 2 GiB unpacked and 200 000
    // entries, counted from tar's listing while it runs; only files, folders
    // and links that stay inside), requires "server.js" at its top, then
    // swaps the package's entries (and always "js" and "css") into the
    // managed folder by renames. "data" is never replaced: its files go in
    // only where the installation has none. Any failure leaves the
    // installation as it was. A download that fails on the way is a
    // "Falha ao baixar o pacote: …"; one that arrived whole but that tar or
    // these checks refuse is a PacoteRecusado naming what was wrong ("tar
    // falhou ao extrair o pacote (código N)", "não traz server.js", "traz
    // server.js dentro da pasta "package", não no topo do pacote", "a nuvem
    // respondeu HTTP 404 em vez do pacote", …).
    QCoro::Task<ResultadoVazio> baixarEAplicar();
    QCoro::Task<ResultadoVazio> sincronizarEditor();
    // "mirelune/.versao", trimmed; none when it cannot be read.
    static std::optional<QString> versaoLocalDoEditor();

    // ---- state (a fresh object: nothing tried yet, leftovers not yet cleared)
    struct Estado {
        std::optional<QDateTime> ultimaTentativaEm;     // last update download started
        std::optional<QDateTime> ultimaTentativaEditor; // last editor sync started
        bool baixandoEditor = false;
        std::optional<QString> resgatadoCom; // remote build of the last rescue
        bool sobrasLimpas = false;           // leftovers of a cut-short update cleared
    };
    const Estado &estado() const { return *estado_; }

private:
    std::shared_ptr<Estado> estado_;
};
