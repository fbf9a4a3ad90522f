#pragma once

#include "platform/Erro.h"
#include "platform/dialogs/Dialogs.h"

namespace kivaro::widgets {

// Runs a user action on a record set: a silent abort ends it quietly (the
// check already spoke), a refusal of the record set shows its message, any
// other exception goes to the application-wide handler. Returns false when the
// action did not complete. Exceptions never leave a widget's slot.
template <class F>
bool executarAcao(F&& f) noexcept {
    try {
        f();
        return true;
    } catch (const AbortSilencioso&) {
    } catch (const Erro& e) {
        protegido([&] { MensagemErro(e.mensagem()); });
    } catch (const std::exception& e) {
        tratarExcecaoNaoCapturada(&e, QString());
    } catch (...) {
        tratarExcecaoNaoCapturada(nullptr, QStringLiteral("Exceção desconhecida"));
    }
    return false;
}

} // namespace kivaro::widgets
