#pragma once

#include "common/UFuncoesNumeros.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace kivaro {

// Separators of numbers shown to the user.
struct SeparadoresNumero {
    QChar decimal = u',';
    QChar milhar = u'.';
};
// Those of the user's locale (QLocale()): "," and "." in Brazilian Portuguese.
SeparadoresNumero separadoresUsuario();

// A number display pattern, parsed once, such as "###,###,##0.00":
//   "0" a digit always shown, "#" a digit shown only when significant;
//   "," among the integer placeholders groups the integer part by thousands;
//   "." the decimal point: the placeholders after it are the decimals shown
//   (the value rounded to them, a half away from zero; "#" decimals drop
//   trailing zeros);
//   text in quotes and any other character are written as they stand;
//   up to three sections separated by ";": positive; negative (written without
//   a sign); zero.
// An empty pattern gives the general form (15 significant digits).
class FormatoNumero {
public:
    explicit FormatoNumero(const QString& padrao = QString());

    QString formatar(Extended valor) const;
    QString formatar(Extended valor, const SeparadoresNumero& sep) const;

    const QString& padrao() const { return padrao_; }
    // Decimals of the first section (the most shown), and whether it groups.
    int casasDecimais() const;
    bool agrupa() const;

    struct Item {
        enum Tipo { Literal, Zero, Cerquilha, Ponto } tipo = Literal;
        QString texto;     // for Literal
        bool decimal = false;  // placeholder after the point
    };
    struct Secao {
        std::vector<Item> itens;
        bool agrupa = false;
        int inteiros = 0, inteirosMin = 0;
        int decimais = 0, decimaisMin = 0;
        bool vazia() const { return itens.empty(); }
    };

private:
    QString formatarSecao(const Secao& s, Extended valor, bool comSinal, const SeparadoresNumero& sep) const;

    QString padrao_;
    std::vector<Secao> secoes_;
};

// One-shot forms of the above.
QString FormatFloat(const QString& sPadrao, Extended valor);
QString FormatFloat(const QString& sPadrao, Extended valor, const SeparadoresNumero& sep);
// The general form: 15 significant digits, trailing zeros dropped, the user's
// decimal separator; exponent form ("1,5E20", "1E-7") outside 0.00001 to 10^15.
QString FloatToStr(Extended valor);
QString FloatToStr(Extended valor, const SeparadoresNumero& sep);

// A date/time pattern such as "dd/mm/yyyy" or "dd/mm/yyyy hh:mm":
//   d dd (day), ddd dddd (weekday names), m mm (month; minutes right after an
//   hour), mmm mmmm (month names), yy yyyy, h hh, n nn (minutes), s ss, z zzz
//   (milliseconds), am/pm, "/" and ":" separators, quoted text as it stands.
// A null date-time gives an empty text.
QString FormatDateTime(const QString& sPadrao, const QDateTime& dData);
QString FormatDateTime(const QString& sPadrao, const QDate& dData);

// Reading typed numbers and dates (the user's formats). Throw ErroConversao.
// A number: optional sign, digits with the decimal separator, optional exponent
// (no thousands separators), blanks around it allowed.
Extended StrToFloat(const QString& s);
Extended StrToFloat(const QString& s, const SeparadoresNumero& sep);
// A date "dd/mm/yyyy" (day and month of one or two digits, two-digit years in
// 2000–2099), optionally followed by a time "hh:mm[:ss[.zzz]]".
QDateTime StrToDateTime(const QString& s);

} // namespace kivaro
