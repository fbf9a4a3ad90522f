/*
 * Builds a row of tool buttons over a record set, one for each entry of definicoes, and keeps
 * their enabled state in step with the record set's activity, editing state and position. A click
 * runs the matching record set call behind executarAcao, after the beforeAction hook and, for a
 * delete, an optional confirmation. setRecordSet replaces three signal connections that all lead
 * to updateButtons.
 */
#include "platform/widgets/RecordNavigator.h"

#include "platform/dialogs/TextosPadrao.h"
#include "platform/widgets/Protegido.h"

#include <QHBoxLayout>

namespace kivaro {

namespace {

// One table entry: the button, the text shown on it and the standard hint.
struct Definicao {
    NavButton botao;
    const char* simbolo;
    TextoPadrao dica;
};

// Buttons are laid out in this order, and each NavButton value appears once, so buttons_ has an
// entry for every value.
const Definicao definicoes[] = {
    {NavButton::First, "|◀", TextoPadrao::PrimeiroRegistro},
    {NavButton::Prior, "◀", TextoPadrao::RegistroAnterior},
    {NavButton::Next, "▶", TextoPadrao::ProximoRegistro},
    {NavButton::Last, "▶|", TextoPadrao::UltimoRegistro},
    {NavButton::Insert, "+", TextoPadrao::InserirRegistro},
    {NavButton::Delete, "−", TextoPadrao::ApagarRegistroHint},
    {NavButton::Edit, "▲", TextoPadrao::EditarRegistro},
    {NavButton::Post, "✓", TextoPadrao::SalvarAlteracoes},
    {NavButton::Cancel, "✗", TextoPadrao::CancelarAlteracoes},
    {NavButton::Refresh, "↻", TextoPadrao::AtualizarDados},
};

} // namespace

RecordNavigator::RecordNavigator(RecordSet* rs, QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    for (const auto& d : definicoes) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(d.simbolo));
        b->setToolTip(textoPadrao(d.dica));
        // Clicking a button leaves keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        l->addWidget(b);
        buttons_[d.botao] = b;
        const NavButton nb = d.botao;
        connect(b, &QToolButton::clicked, this, [this, nb] { click(nb); });
    }
    // A null record set leaves every button disabled.
    setRecordSet(rs);
}

void RecordNavigator::setRecordSet(RecordSet* rs) {
    // The old connections are dropped first, so a record set that was swapped out no longer
    // updates the buttons.
    disconnect(c1_);
    disconnect(c2_);
    disconnect(c3_);
    rs_ = rs;
    if (rs) {
        c1_ = connect(rs, &RecordSet::dataSetChanged, this, &RecordNavigator::updateButtons);
        c2_ = connect(rs, &RecordSet::currentChanged, this, &RecordNavigator::updateButtons);
        c3_ = connect(rs, &RecordSet::stateChanged, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::setVisibleButtons(const std::vector<NavButton>& visiveis) {
    // Buttons not listed are hidden, and a button listed twice shows as usual.
    for (auto& [b, w] : buttons_) w->setVisible(std::find(visiveis.begin(), visiveis.end(), b) != visiveis.end());
}

QToolButton* RecordNavigator::button(NavButton b) const { return buttons_.at(b); }

bool RecordNavigator::isEnabled(NavButton b) const { return buttons_.at(b)->isEnabled(); }

void RecordNavigator::updateButtons() {
    const bool ativo = rs_ && rs_->active();
    const bool editando = ativo && rs_->editing();
    const bool vazio = !ativo || rs_->isEmpty();
    // An empty or inactive record set counts as being at both ends. For recNo 1 of 5, only Next
    // and Last are enabled among the moves.
    const bool noInicio = vazio || (rs_->recNo() <= 1);
    const bool noFim = vazio || (rs_->recNo() >= rs_->recordCount());
    buttons_[NavButton::First]->setEnabled(ativo && !editando && !noInicio);
    buttons_[NavButton::Prior]->setEnabled(ativo && !editando && !noInicio);
    buttons_[NavButton::Next]->setEnabled(ativo && !editando && !noFim);
    buttons_[NavButton::Last]->setEnabled(ativo && !editando && !noFim);
    // Insert, Delete and Refresh stay enabled during editing; Post and Cancel are enabled only
    // then.
    buttons_[NavButton::Insert]->setEnabled(ativo);
    buttons_[NavButton::Delete]->setEnabled(ativo && !vazio);
    buttons_[NavButton::Edit]->setEnabled(ativo && !editando);
    buttons_[NavButton::Post]->setEnabled(editando);
    buttons_[NavButton::Cancel]->setEnabled(editando);
    buttons_[NavButton::Refresh]->setEnabled(ativo);
}

bool RecordNavigator::click(NavButton b) {
    // A disabled button does nothing and gives false, as a user's click would.
    if (!rs_ || !buttons_.at(b)->isEnabled()) return false;
    const bool ok = widgets::executarAcao([&] {
        if (beforeAction) beforeAction(b);
        switch (b) {
        case NavButton::First: rs_->first(); break;
        case NavButton::Prior: rs_->prior(); break;
        case NavButton::Next: rs_->next(); break;
        case NavButton::Last: rs_->last(); break;
        case NavButton::Insert: rs_->insert(); break;
        case NavButton::Edit: rs_->edit(); break;
        case NavButton::Post: rs_->post(); break;
        case NavButton::Cancel: rs_->cancel(); break;
        case NavButton::Refresh: rs_->refresh(); break;
        case NavButton::Delete:
            // When confirmDelete_ is on and the answer is anything but Ok, Abort() is called
            // before deleteRecord.
            if (confirmDelete_ && dialogs().mensagem(textoPadrao(TextoPadrao::ApagarRegistro), textoPadrao(TextoPadrao::Confirme),
                                                     Icone::Pergunta, BotaoOk | BotaoCancelar) != BotaoOk)
                Abort();
            rs_->deleteRecord();
            break;
        }
    });
    // The buttons are updated whether or not the action completed, and clicked is emitted only
    // when it did.
    updateButtons();
    if (ok) emit clicked(b);
    return ok;
}

} // namespace kivaro
