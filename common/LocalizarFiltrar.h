#pragma once

#include "platform/dataset/RecordSet.h"

#include <QDate>
#include <QString>

namespace kivaro {

// Searching a list by typing and narrowing it with F3: the one way the
// general search window and the list screens do it.

enum class ResultadoLocalizar {
    Ignorado,       // blank text, closed set or no search field: nothing done
    Encontrado,     // the current row moved to the row found
    NaoEncontrado,  // no row begins with the text; the current row stays
    Invalido        // the text cannot be compared with the field (message shown)
};

// Moves to the first row, in the current order, whose field `sCampo` begins
// with the text, ignoring case. A text that cannot be compared with the field
// shows "Valor de pesquisa inválido." (title "Atenção").
ResultadoLocalizar LocalizarDigitado(RecordSet& rs, const QString& sCampo, const QString& sTexto);

// Keeps the rows whose text field `sCampo` contains the text, ignoring case.
// The text is matched in memory: nothing typed reaches a statement. False,
// and the rows untouched, when the field is missing or not a text field.
bool FiltrarContendo(RecordSet& rs, const QString& sCampo, const QString& sTexto);

// Keeps the rows whose date or date-time field `sCampo` falls on that day
// (00:00:00 to 23:59:59).
bool FiltrarDia(RecordSet& rs, const QString& sCampo, const QDate& dia);

} // namespace kivaro
