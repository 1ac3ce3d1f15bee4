#pragma once
// Text a hostile member of the set could write, served by the stand-ins in
// every text field they own, and a sentinel that notices when anything opens
// the FIFO those texts name.
//
//   TextosHostis::Sentinela fifo(pasta.path());
//   TextosHostis::servir(servidorLocal, fifo.caminho());
//   TextosHostis::servir(painel, fifo.caminho());
//   ... walk the views ...
//   QVERIFY(!fifo.foiAberto());
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

class ServidorLocal;
class PainelDeTeste;

namespace TextosHostis {

// A FIFO that nobody should ever read. A thread tries to open it for writing
// without blocking: that fails with ENXIO while nobody reads it and succeeds
// the moment someone opens it for reading; then it notes the fact and closes
// at once, so the reader gets an end of file instead of hanging the test.
class Sentinela {
public:
    explicit Sentinela(const QString &pasta);
    ~Sentinela();
    Sentinela(const Sentinela &) = delete;
    Sentinela &operator=(const Sentinela &) = delete;

    QString caminho() const { return m_caminho; }
    bool criada() const { return m_criada; }
    bool foiAberto() const { return m_aberto.load(); }

private:
    QString m_caminho;
    bool m_criada = false;
    std::atomic<bool> m_aberto{false};
    std::atomic<bool> m_parar{false};
    std::thread m_fio;
};

// One row of the table: a name for failures and the text.
struct Caso {
    QString nome;
    QString texto;
};
// The hostile texts, naming `fifo` where a text points at a file: rich text
// and Markdown images of it, a file link, direction overrides, zero-width
// joiners, hundreds of combining marks, a 10,000-character name, emoji,
// control characters, what invalid UTF-8 decodes to, a lone surrogate.
QList<Caso> tabela(const QString &fifo);
// All of them in one text (fields that hold only one value).
QString juntos(const QString &fifo);
// A terminal line just under the panel's 1 MiB cap.
QString linhaQuaseMiB();

// The local server: status build, the set's Quilvo names (and certificate
// paths), sessions (initials, projects, elements) and the scope's projects,
// producers and núcleos (its data files). False when a step failed.
bool servir(ServidorLocal &s, const QString &fifo);
// The panel service: the session's name, pieces and versions, pending items,
// terminal lines (with one just under 1 MiB), a conversation with messages,
// steps and a proposal.
bool servir(PainelDeTeste &p, const QString &fifo);

} // namespace TextosHostis
