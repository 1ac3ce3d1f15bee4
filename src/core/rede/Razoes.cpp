#include "core/rede/Razoes.h"

namespace Razoes {

QString deRede(QNetworkReply::NetworkError erro)
{
    const char *t = nullptr;
    switch (erro) {
    case QNetworkReply::NoError: t = "nenhum erro de rede"; break;
    case QNetworkReply::ConnectionRefusedError: t = "conexão recusada"; break;
    case QNetworkReply::RemoteHostClosedError: t = "a conexão caiu no meio"; break;
    case QNetworkReply::HostNotFoundError: t = "endereço não encontrado"; break;
    // A transfer time-out ends the reply as cancelled.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: t = "o servidor demorou demais para responder"; break;
    case QNetworkReply::SslHandshakeFailedError: t = "falha na conexão segura"; break;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError: t = "rede indisponível"; break;
    case QNetworkReply::TooManyRedirectsError: t = "redirecionamentos demais"; break;
    case QNetworkReply::InsecureRedirectError: t = "redirecionamento inseguro recusado"; break;
    case QNetworkReply::UnknownNetworkError: t = "falha de rede"; break;
    case QNetworkReply::ProxyConnectionRefusedError: t = "o proxy recusou a conexão"; break;
    case QNetworkReply::ProxyConnectionClosedError: t = "o proxy fechou a conexão no meio"; break;
    case QNetworkReply::ProxyNotFoundError: t = "proxy não encontrado"; break;
    case QNetworkReply::ProxyTimeoutError: t = "o proxy demorou demais para responder"; break;
    case QNetworkReply::ProxyAuthenticationRequiredError: t = "o proxy pede autenticação"; break;
    case QNetworkReply::UnknownProxyError: t = "falha no proxy"; break;
    case QNetworkReply::ContentAccessDenied: t = "acesso negado pelo servidor"; break;
    case QNetworkReply::ContentOperationNotPermittedError: t = "operação não permitida pelo servidor"; break;
    case QNetworkReply::ContentNotFoundError: t = "o servidor não tem o que foi pedido"; break;
    case QNetworkReply::AuthenticationRequiredError: t = "o servidor pede autenticação"; break;
    case QNetworkReply::ContentReSendError: t = "o pedido teria de ser reenviado"; break;
    case QNetworkReply::ContentConflictError: t = "conflito com o estado do servidor"; break;
    case QNetworkReply::ContentGoneError: t = "o que foi pedido não existe mais no servidor"; break;
    case QNetworkReply::UnknownContentError: t = "o servidor recusou o pedido"; break;
    case QNetworkReply::ProtocolUnknownError: t = "protocolo desconhecido"; break;
    case QNetworkReply::ProtocolInvalidOperationError: t = "operação inválida para o protocolo"; break;
    case QNetworkReply::ProtocolFailure: t = "resposta fora do protocolo"; break;
    case QNetworkReply::InternalServerError: t = "erro interno do servidor"; break;
    case QNetworkReply::OperationNotImplementedError: t = "o servidor não conhece essa operação"; break;
    case QNetworkReply::ServiceUnavailableError: t = "serviço indisponível"; break;
    case QNetworkReply::UnknownServerError: t = "falha no servidor"; break;
    }
    if (t)
        return QString::fromUtf8(t);
    return QStringLiteral("falha de rede (código %1)").arg(int(erro));
}

QString deJson(const QJsonParseError &erro)
{
    const char *t = "erro desconhecido";
    switch (erro.error) {
    case QJsonParseError::NoError: return QStringLiteral("JSON válido");
    case QJsonParseError::UnterminatedObject: t = "objeto sem fim"; break;
    case QJsonParseError::MissingNameSeparator: t = "falta o \":\" depois de um nome"; break;
    case QJsonParseError::UnterminatedArray: t = "lista sem fim"; break;
    case QJsonParseError::MissingValueSeparator: t = "falta a vírgula entre valores"; break;
    case QJsonParseError::IllegalValue: t = "valor inválido"; break;
    case QJsonParseError::TerminationByNumber: t = "o texto acaba no meio de um número"; break;
    case QJsonParseError::IllegalNumber: t = "número inválido"; break;
    case QJsonParseError::IllegalEscapeSequence: t = "barra invertida seguida de algo inválido"; break;
    case QJsonParseError::IllegalUTF8String: t = "texto com UTF-8 inválido"; break;
    case QJsonParseError::UnterminatedString: t = "texto sem aspas de fechamento"; break;
    case QJsonParseError::MissingObject: t = "falta um objeto ou uma lista"; break;
    case QJsonParseError::DeepNesting: t = "aninhamento fundo demais"; break;
    case QJsonParseError::DocumentTooLarge: t = "documento grande demais"; break;
    case QJsonParseError::GarbageAtEnd: t = "sobra texto depois do fim"; break;
    }
    return QStringLiteral("%1 na posição %2").arg(QString::fromUtf8(t)).arg(erro.offset);
}

} // namespace Razoes
