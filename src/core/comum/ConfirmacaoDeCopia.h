#pragma once
// Which address was copied last, for the "Copiado" confirmation of the copy
// buttons: set on each copy and cleared `duracaoMs` later, unless another
// address was copied in the meantime (its own timer clears it).
#include <QObject>
#include <QString>
#include <optional>

class ConfirmacaoDeCopia : public QObject {
    Q_OBJECT
public:
    explicit ConfirmacaoDeCopia(int duracaoMs = 1600, QObject *parent = nullptr);
    const std::optional<QString> &copiado() const { return copiado_; }
    // Marks `endereco` as copied (the caller has put it on the clipboard).
    void marcar(const QString &endereco);

signals:
    void copiadoChanged();

private:
    void definir(const std::optional<QString> &v);
    int duracaoMs_;
    std::optional<QString> copiado_;
};
