#pragma once

#include <QChar>
#include <QString>
#include <vector>

namespace kivaro {

// An edit mask, parsed once: the pattern of masked display and of masked typing.
//
// Up to three fields separated by ";":
//   1. the mask proper: "0" a required digit, "9" an optional digit, "#" an
//      optional digit or sign ("+", "-"), "A" a required and "a" an optional
//      letter or digit (letters are taken in upper case: tax numbers with
//      letters), "\" makes the next character a literal; every other
//      character is a literal;
//   2. "0" when the stored value holds only what was typed into placeholders,
//      "1" (or no field) when the literals are stored with it;
//   3. the character shown in an empty placeholder ("_" when absent).
// Example: "00000\-999;0; " (postal code) shows 88010001 as 88010-001.
//
// Positions count display characters from 0.
class MascaraEdicao {
public:
    enum class Tipo { Literal, Digito, DigitoOpcional, DigitoOuSinal, Alfanumerico, AlfanumericoOpcional };
    struct Posicao {
        Tipo tipo = Tipo::Literal;
        QChar literal;  // for Literal
    };

    MascaraEdicao() = default;
    explicit MascaraEdicao(const QString& mascara);

    bool vazia() const { return posicoes_.empty(); }
    const QString& texto() const { return texto_; }
    bool salvaLiterais() const { return salvaLiterais_; }
    QChar caractereBranco() const { return branco_; }
    int tamanho() const { return static_cast<int>(posicoes_.size()); }
    const std::vector<Posicao>& posicoes() const { return posicoes_; }

    bool ehLiteral(int pos) const;
    // A "0" or "A" placeholder: something must be typed there.
    bool obrigatoria(int pos) const;
    // Whether `c` may be typed at display position `pos` (a literal position
    // accepts only its own literal).
    bool aceita(int pos, QChar c) const;

    // Masked display of a stored value: literals as they stand, each placeholder
    // takes the next character of the value, or the blank when it runs out.
    // With stored literals, a value character equal to the literal at a literal
    // position is consumed there.
    QString formatar(const QString& valor) const;
    // The stored value of a display text: the typed characters (blanks dropped),
    // plus the literals when they are stored.
    QString removerMascara(const QString& textoExibido) const;
    // The display text of an empty value.
    QString textoVazio() const { return formatar(QString()); }

    // First placeholder at or after `pos` (tamanho() when none); last one at or
    // before `pos` (-1 when none).
    int proximaEditavel(int pos) const;
    int anteriorEditavel(int pos) const;

    // Typing in overwrite mode into a full-length display text: `c` goes to the
    // first placeholder at or after `pos` (a letter in upper case); on success
    // the text is changed and `pos` moves past it. Refused characters change nothing.
    bool digitar(QString& textoExibido, int& pos, QChar c) const;
    // Erases the placeholder at `pos` (shows the blank there).
    void apagar(QString& textoExibido, int pos) const;

    // Checks a display text: -1 when every position holds an allowed character
    // and every required placeholder is filled; otherwise the first wrong
    // position.
    int posicaoInvalida(const QString& textoExibido) const;
    // The same for a stored value.
    bool valorCompleto(const QString& valor) const { return posicaoInvalida(formatar(valor)) < 0; }

private:
    QString texto_;
    std::vector<Posicao> posicoes_;
    bool salvaLiterais_ = true;
    QChar branco_ = u'_';
};

// Masked display of `valor` with the mask `sMascara` (parsed each time).
QString FormatarMascara(const QString& sMascara, const QString& valor);

} // namespace kivaro
