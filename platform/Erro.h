#pragma once

#include <QString>
#include <stdexcept>

namespace kivaro {

// An error with a Portuguese message meant for the user or for the exception log.
class Erro : public std::runtime_error {
public:
    explicit Erro(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
    const QString& mensagem() const noexcept { return mensagem_; }

private:
    QString mensagem_;
};

// The message of any exception as text (std::exception::what is UTF-8 here).
inline QString mensagemDe(const std::exception& e) {
    if (auto* k = dynamic_cast<const Erro*>(&e)) return k->mensagem();
    return QString::fromUtf8(e.what());
}

} // namespace kivaro
