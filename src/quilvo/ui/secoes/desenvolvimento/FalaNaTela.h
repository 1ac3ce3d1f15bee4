#pragma once
// One message of the AI conversation as shown: the AI's last steps, the text
// (the person's in a bubble on the right, the AI's on the left), a button to
// keep a proposal, and its time and cost.
#include <QWidget>
#include <functional>

struct FalaDaConversa;

namespace Desenvolvimento {

// `guardar` keeps the message's proposal.
QWidget *falaNaTela(const FalaDaConversa &f, std::function<void()> guardar);

} // namespace Desenvolvimento
