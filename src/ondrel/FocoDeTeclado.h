#pragma once
// A focus ring that shows for keyboard focus only (Tab, Backtab), not for the
// focus a window hands its first widget when it opens. Mixed into any widget:
// `class X : public FocoDeTeclado<QWidget>`; its paint asks `focoDeTeclado()`.
#include <QFocusEvent>
#include <QWidget>

template <class Base>
class FocoDeTeclado : public Base {
public:
    using Base::Base;

protected:
    bool focoDeTeclado() const { return this->hasFocus() && m_porTeclado; }

    void focusInEvent(QFocusEvent *e) override
    {
        m_porTeclado = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
        this->update();
        Base::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        m_porTeclado = false;
        this->update();
        Base::focusOutEvent(e);
    }

private:
    bool m_porTeclado = false;
};
