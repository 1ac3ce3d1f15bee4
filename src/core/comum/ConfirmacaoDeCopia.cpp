#include "core/comum/ConfirmacaoDeCopia.h"

#include <QPointer>
#include <QTimer>

ConfirmacaoDeCopia::ConfirmacaoDeCopia(int duracaoMs, QObject *parent) : QObject(parent), duracaoMs_(duracaoMs) {}

void ConfirmacaoDeCopia::definir(const std::optional<QString> &v)
{
    if (copiado_ == v)
        return;
    copiado_ = v;
    emit copiadoChanged();
}

void ConfirmacaoDeCopia::marcar(const QString &endereco)
{
    definir(endereco);
    QPointer<ConfirmacaoDeCopia> self(this);
    QTimer::singleShot(duracaoMs_, this, [self, endereco] {
        if (self && self->copiado_ == endereco)
            self->definir(std::nullopt);
    });
}
