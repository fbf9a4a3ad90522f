#pragma once

#include <QDateTime>
#include <QString>

namespace kivaro {

// Values of the synchronisation files. "NULL" stands for no value; numbers
// travel with "." as decimal separator, dates as "yyyy-mm-dd".

// Escapes the XML special characters and replaces the characters the company's
// back office does not take (a comma becomes a point), then cuts to CopyAte
// characters (0: no cut); an empty or blank result gives "NULL".
QString StringXML(const QString& sTexto, int CopyAte = 0);
// Names and descriptions stored from the company's files keep StringXML's
// escapes ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;"); this gives the text to
// show (printouts, exports). Anything else, unknown entities included, stays.
QString DecodificaEscapesXML(const QString& sTexto);
// sValor with "," turned into "."; sCaractere when sValor is empty.
QString CoalesceXML(const QString& sValor, const QString& sCaractere);
// sValor with "," turned into "."; "NULL" when sValor is empty.
QString FloatNullXML(const QString& sValor);
// "yyyy-mm-dd"; an empty text for no date (null or invalid).
QString FormatDataXML(const QDateTime& Data);
QString FormatDataXML(const QDate& Data);
// A date read from "dd/mm/yyyy" or "yyyy-mm-dd"; a null date-time for an empty
// text. Throws ErroConversao when the text gives no valid date.
QDateTime DataXML(const QString& sData);
// Empty text when the file is well-formed XML; otherwise the parser's message
// with line and column. A file that cannot be read throws Erro.
QString ValidarXML(const QString& sArquivo);

} // namespace kivaro
