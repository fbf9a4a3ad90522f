#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace kivaro {

// Kind of a value handed to the builders and to the import's statements.
enum TDataType { tpString, tpNumeric, tpDate, tpIS, tpDateTime };
using TiposCampos = std::vector<TDataType>;

// The storing rules of every statement that writes a value by its kind: what
// the SQL literal of that kind would store, given as a value to bind.
namespace gravacao {

// Which spellings of the text NULL mean "no value" for a text column.
enum class Nulo { SoMaiusculo, QualquerCaixa };

// tpString: the text "NULL" (as `nulo` says) → NULL, a null value → '', any
// other text as it is. tpNumeric: null, blanks or the text NULL (any case) →
// NULL; a decimal comma is read as a point; an integer → integer, any other
// text → real as the database reads it; a real value as its literal with
// at most 15 significant digits (an integral one → integer); anything else throws ErroBanco "Valor numérico
// inválido: …". tpDate / tpDateTime: null, blanks or an invalid date → NULL;
// otherwise "yyyy-MM-dd" / "yyyy-MM-dd hh:mm:ss"; a text that is not a date
// throws ErroBanco "Data inválida: …". tpIS: the text.
QVariant valor(const QVariant& v, TDataType tipo, Nulo nulo = Nulo::SoMaiusculo);

// A value written without a kind (UpdateTabela): the text NULL in any case →
// NULL; a date-time → "yyyy-MM-dd hh:mm:ss"; a date → "yyyy-MM-dd"; anything
// else as it is.
QVariant semTipo(const QVariant& v);

// The value of a key condition (Lookup, LocateSQL): numbers as numbers (so an
// expression such as "CODIGO + 0" compares by value), dates as "yyyy-MM-dd".
QVariant condicao(const QVariant& v, TDataType tipo);

// The number a text holds ("," or "." as decimal mark, optional exponent) as
// integer or real; a null QVariant when the text is not a number.
QVariant numeroDeTexto(QStringView texto);

// True for a valid date written exactly as a date column stores it
// ("yyyy-MM-dd", nothing around it): stored as it is.
bool dataGravavel(QStringView s);

// A value as the storing rules make it, ready to be bound without a QVariant
// (statements run hundreds of thousands of times bind these directly).
struct Gravavel {
    enum Forma : unsigned char { Nulo, Inteiro, Real, Texto };
    Forma forma = Nulo;
    qint64 inteiro = 0;
    double real = 0;
    QStringView texto;  // Texto: the input itself, or `proprio`
    QString proprio;    // a text made by the rules (a date)
};

// What valor() stores for a text of that kind, as a Gravavel; `saida.texto`
// may point into `s`, which must outlive it. Throws as valor() does.
void deTexto(QStringView s, TDataType tipo, Nulo nulo, Gravavel& saida);

} // namespace gravacao
} // namespace kivaro
