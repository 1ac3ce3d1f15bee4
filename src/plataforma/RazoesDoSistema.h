#pragma once
// Portuguese reasons for failures of the C library, of files and of child
// processes: what a person reads instead of the English text of libc or Qt.
// One function per family; every value, known or not, gets a Portuguese text.
#include <QFileDevice>
#include <QProcess>
#include <QString>

namespace Razoes {

// An errno value ("sem permissão", "sem espaço no disco", ...).
QString deErrno(int erro);

// A file operation that failed. `erroDoSistema` is errno taken right after
// the failing call, when the caller has it: a known value is named in
// parentheses ("não consegui gravar o arquivo (sem espaço no disco)").
QString deArquivo(QFileDevice::FileError erro, int erroDoSistema = 0);

// A child process that failed to start, crashed, timed out, ...
QString deProcesso(QProcess::ProcessError erro);

} // namespace Razoes
