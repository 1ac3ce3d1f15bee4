#include "plataforma/RazoesDoSistema.h"

#include <cerrno>

namespace {

// The errno values a person may meet with files, folders and programs;
// nothing for any other.
const char *textoDoErrno(int erro)
{
    switch (erro) {
    case ENOENT: return "arquivo ou pasta inexistente";
    case EACCES:
    case EPERM: return "sem permissão";
    case ENOSPC: return "sem espaço no disco";
    case EDQUOT: return "a cota de disco acabou";
    case EROFS: return "o disco é somente leitura";
    case EEXIST: return "já existe";
    case ENOTDIR: return "um trecho do caminho não é pasta";
    case EISDIR: return "é uma pasta";
    case ENOTEMPTY: return "a pasta não está vazia";
    case EMFILE:
    case ENFILE: return "arquivos abertos demais";
    case EIO: return "erro de leitura ou gravação no disco";
    case ENAMETOOLONG: return "nome comprido demais";
    case EBUSY: return "em uso";
    case ETXTBSY: return "o programa está em uso";
    case EXDEV: return "fica em outro disco";
    case ELOOP: return "links demais em sequência";
    case ENOEXEC: return "não é um programa que este sistema rode";
    case ENOMEM: return "memória insuficiente";
    case EFBIG: return "arquivo grande demais";
    case EINVAL: return "pedido inválido ao sistema";
    case EINTR: return "interrompido";
    case EAGAIN: return "recurso temporariamente indisponível";
    default: return nullptr;
    }
}

} // namespace

namespace Razoes {

QString deErrno(int erro)
{
    if (const char *t = textoDoErrno(erro))
        return QString::fromUtf8(t);
    return QStringLiteral("erro do sistema (código %1)").arg(erro);
}

QString deArquivo(QFileDevice::FileError erro, int erroDoSistema)
{
    const char *t = "erro desconhecido no arquivo";
    switch (erro) {
    case QFileDevice::NoError: t = "nenhum erro no arquivo"; break;
    case QFileDevice::ReadError: t = "não consegui ler o arquivo"; break;
    case QFileDevice::WriteError: t = "não consegui gravar o arquivo"; break;
    case QFileDevice::FatalError: t = "falha grave no arquivo"; break;
    case QFileDevice::ResourceError: t = "faltou espaço ou recurso do sistema para o arquivo"; break;
    case QFileDevice::OpenError: t = "não consegui abrir o arquivo"; break;
    case QFileDevice::AbortError: t = "a operação no arquivo foi interrompida"; break;
    case QFileDevice::TimeOutError: t = "o arquivo demorou demais para responder"; break;
    case QFileDevice::UnspecifiedError: break;
    case QFileDevice::RemoveError: t = "não consegui apagar o arquivo"; break;
    case QFileDevice::RenameError: t = "não consegui renomear o arquivo"; break;
    case QFileDevice::PositionError: t = "não consegui posicionar no arquivo"; break;
    case QFileDevice::ResizeError: t = "não consegui mudar o tamanho do arquivo"; break;
    case QFileDevice::PermissionsError: t = "não consegui mudar as permissões do arquivo"; break;
    case QFileDevice::CopyError: t = "não consegui copiar o arquivo"; break;
    }
    QString r = QString::fromUtf8(t);
    if (const char *detalhe = textoDoErrno(erroDoSistema))
        r += QStringLiteral(" (%1)").arg(QString::fromUtf8(detalhe));
    return r;
}

QString deProcesso(QProcess::ProcessError erro)
{
    switch (erro) {
    case QProcess::FailedToStart: return QStringLiteral("o programa não existe ou não pôde ser iniciado");
    case QProcess::Crashed: return QStringLiteral("o programa parou de repente");
    case QProcess::Timedout: return QStringLiteral("o programa demorou demais para responder");
    case QProcess::WriteError: return QStringLiteral("não consegui escrever para o programa");
    case QProcess::ReadError: return QStringLiteral("não consegui ler a saída do programa");
    case QProcess::UnknownError: break;
    }
    return QStringLiteral("erro desconhecido no programa");
}

} // namespace Razoes
