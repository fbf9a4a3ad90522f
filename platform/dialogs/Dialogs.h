#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace kivaro {

// Icons of the program's message boxes.
enum class Icone { Nenhum, Informacao, Aviso, Erro, Pergunta };

// Buttons of a message box (combinable) and the answer given.
enum Botao : unsigned {
    BotaoNenhum = 0,
    BotaoOk = 1u << 0,
    BotaoCancelar = 1u << 1,
    BotaoSim = 1u << 2,
    BotaoNao = 1u << 3,
    BotaoAbortar = 1u << 4,
    BotaoRepetir = 1u << 5,
    BotaoIgnorar = 1u << 6,
    BotaoTodos = 1u << 7,
    BotaoNaoParaTodos = 1u << 8,
    BotaoSimParaTodos = 1u << 9,
};
using Botoes = unsigned;

// The user's side of every message, question and password prompt. Data modules
// and workers speak to the user only through this interface, so that they run
// headless in tests. Implementations may be called from any thread.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a modal message box; returns the button pressed.
    virtual Botao mensagem(const QString& texto, const QString& titulo, Icone icone, Botoes botoes) = 0;
    // Masked input box; returns the text typed, or an empty text when cancelled.
    virtual QString senha(const QString& titulo, const QString& prompt) = 0;
    // Plain input box; returns the text typed, or `padrao` when cancelled.
    virtual QString entrada(const QString& titulo, const QString& prompt, const QString& padrao) = 0;
    // A wait the user sits through on the user-interface thread (a save that
    // meets another writer's lock): called again and again while it lasts,
    // each call showing `texto` ("Aguarde...") and letting a moment pass;
    // `msEsperando` counts from the start of the wait. fimAguardar() ends it.
    // The default lets the moment pass without showing anything.
    virtual void aguardar(const QString& texto, qint64 msEsperando);
    virtual void fimAguardar() {}
};

// The process's current implementation (the scripted one until the user
// interface installs its own).
Dialogs& dialogs();
// Installs an implementation (not owned); nullptr restores the default.
void definirDialogs(Dialogs* d);

// Shortcuts used all over the program.
void MensagemAviso(const QString& texto);                    // caption "Aviso", information icon
void MensagemAtencao(const QString& texto);                  // caption "Atenção", warning icon
void MensagemErro(const QString& texto, const QString& titulo = QStringLiteral("Erro"));
bool Pergunta(const QString& texto, const QString& titulo = QStringLiteral("Atenção"));  // Yes/No, true on Yes

// The silent abort: a check that refuses an operation shows its own message and
// throws this to abandon the operation; nothing reports it.
class AbortSilencioso : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

// Receives the exceptions that reached a user-interface entry point unhandled.
using TratadorExcecao = std::function<void(const std::exception* e, const QString& mensagem)>;
void definirTratadorExcecao(TratadorExcecao tratador);
void tratarExcecaoNaoCapturada(const std::exception* e, const QString& mensagem);

// Runs one user-interface entry point: a silent abort is swallowed, any other
// exception goes to the application-wide handler. Exceptions never cross the
// event loop.
template <class F>
void protegido(F&& f) noexcept {
    try {
        f();
    } catch (const AbortSilencioso&) {
    } catch (const std::exception& e) {
        tratarExcecaoNaoCapturada(&e, QString());
    } catch (...) {
        tratarExcecaoNaoCapturada(nullptr, QStringLiteral("Exceção desconhecida"));
    }
}

} // namespace kivaro
