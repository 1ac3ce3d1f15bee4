#include "core/sessoes/ResolucaoDoNome.h"

#include <QHostInfo>

ResolucaoDoNome::ResolucaoDoNome(QObject *pai) : QObject(pai) {}

void ResolucaoDoNome::perguntar(const QString &nome)
{
    if (nome != m_nome) {
        if (m_pergunta >= 0)
            QHostInfo::abortHostLookup(m_pergunta);
        m_pergunta = -1;
        m_nome = nome;
        m_respondidaEm = {};
        definir(Resposta::aindaNaoSei);
    }
    if (m_nome.isEmpty() || m_pergunta >= 0)
        return;
    if (m_respondidaEm.isValid() && m_respondidaEm.msecsTo(QDateTime::currentDateTimeUtc()) < validadeMs)
        return;
    const QString perguntado = m_nome;
    // The answer arrives on this thread; `this` as context drops it when the
    // object goes first.
    m_pergunta = QHostInfo::lookupHost(perguntado, this, [this, perguntado](const QHostInfo &info) {
        if (perguntado != m_nome)
            return;
        m_pergunta = -1;
        m_respondidaEm = QDateTime::currentDateTimeUtc();
        definir(info.error() == QHostInfo::NoError && !info.addresses().isEmpty() ? Resposta::responde
                                                                                 : Resposta::naoResponde);
    });
}

void ResolucaoDoNome::definir(Resposta r)
{
    if (r == m_resposta)
        return;
    m_resposta = r;
    emit respostaMudou();
}
