#include "core/painel/LeitorDeLinhas.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {
// A live stream stays open this long at most; it reconnects afterwards.
constexpr auto prazoAoVivo = 1h;
} // namespace

QCoro::Task<std::optional<QByteArray>> LeitorDeLinhas::proxima(std::shared_ptr<TarefaCancelavel> t)
{
    for (;;) {
        const qsizetype i = m_buf.indexOf('\n', std::max(m_inicio, m_visto));
        if (i >= 0) {
            const bool pular = m_pulando;
            m_pulando = false;
            qsizetype fim = i;
            if (fim > m_inicio && m_buf.at(fim - 1) == '\r')
                --fim;
            QByteArray linha = m_buf.mid(m_inicio, fim - m_inicio);
            m_inicio = i + 1;
            m_visto = m_inicio;
            if (pular)
                continue;
            co_return linha;
        }
        m_visto = m_buf.size();
        if (m_buf.size() - m_inicio > maximoPorLinha) {
            m_buf.clear();
            m_inicio = m_visto = 0;
            m_pulando = true;
        }
        if (t->cancelada())
            co_return std::nullopt;
        if (m_r->bytesAvailable() > 0) {
            // A peer that never stops sending must not hold the main
            // thread: every 256 KiB taken in, let the event loop turn.
            if (m_semPausa > 256 * 1024) {
                m_semPausa = 0;
                co_await TarefaCancelavel::dormir(t, 0);
                continue;
            }
            if (m_inicio > 0) {
                m_buf.remove(0, m_inicio);
                m_visto -= m_inicio;
                m_inicio = 0;
            }
            const QByteArray pedaco = m_r->read(64 * 1024);
            m_semPausa += pedaco.size();
            m_buf += pedaco;
            continue;
        }
        if (m_r->isFinished())
            co_return std::nullopt;
        m_semPausa = 0;
        co_await TarefaCancelavel::esperarDados(t, m_r);
    }
}

QCoro::Task<Rede::Resposta> LeitorDeLinhas::abrir(QUrl url, std::shared_ptr<TarefaCancelavel> t)
{
    QNetworkRequest pedido = Rede::pedido(url, prazoAoVivo);
    pedido.setRawHeader("Accept", "text/event-stream");
    Rede::Resposta r(Rede::gerenciador()->get(pedido));
    r->setReadBufferSize(64 * 1024);
    QObject::connect(t.get(), &TarefaCancelavel::foiCancelada, r.get(), &QNetworkReply::abort);
    while (!t->cancelada() && !r->isFinished() && !r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_await TarefaCancelavel::esperarDados(t, r.get());
    const QVariant s = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (t->cancelada() || Rede::semResposta(*r) || s.toInt() != 200) {
        if (!r->isFinished())
            r->abort();
        co_return Rede::Resposta{};
    }
    co_return r;
}
