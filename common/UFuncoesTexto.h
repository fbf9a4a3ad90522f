#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kivaro {

// True when the text is not empty and every character is a digit 0 to 9.
bool VerificaSomenteNumeros(const QString& str);

// Formats a stored value through a descriptor "pattern@kind":
//   S  edit mask (masked display)          N  number display pattern
//   D  date/time pattern                   C  list "key=text|key=text": the text of the value's key
//   A  list "key=mask|…": masked display with the mask of the selector's key
// An empty descriptor or value comes back unchanged; an unknown kind or a key
// not found gives an empty text. Kinds N and D throw ErroConversao when the
// value does not read as a number (user's decimal separator) or a date-time.
QString FormatarString(const QString& sFormat, const QString& sString, const QString& sValorCondicao = QString());

// Occurrences of a character.
int ContaCaracteres(const QString& sTexto, QChar cCaractere);
// Appends the whole fill text while the length is below iTamanho (so it may
// overshoot). An empty fill leaves the text as it is.
QString PadR(const QString& sTexto, const QString& sCaracteres, int iTamanho);

// An e-mail address with one "@", a local part and a domain of allowed
// characters, no "..", and at least three characters after the domain's first dot.
bool ValidaEmail(const QString& sEmail);
// Every character is A–Z, a–z, 0–9, "-", "." or "_" (an empty text passes).
bool CheckAllowed(const QString& st);

// State tax registration of the state `sUF`; "ISENTO" (any case) passes. When
// not valid shows "Inscrição inválida para " + UF (caption "Erro") and answers false.
bool ValidaInscricaoEstatual(const QString& sIE, const QString& sUF);

// The text without ".", "-" and "/".
QString TiraMask(const QString& sString);
// The text without any occurrence of the character `sChar`.
QString RemoveChar(const QString& Texto, const QString& sChar);

// Person's tax number (CPF) by its check digits. With bMsg, a refused number
// shows "C.P.F. Inválido !" or "Valor informado não é válido !" (caption
// "Atenção"). An empty number is refused without a message.
bool ValidaCPF(const QString& sNrCPF, bool bMsg);

// Company tax number (CNPJ) by its check digits, on the stored form (no
// punctuation). The 12 base characters may be digits or letters (letters
// count in upper case, each character worth its code minus 48); the two check
// digits are numeric. With bMsg, a base character that is neither gives
// "Valor do CNPJ não é válido !", wrong check digits "CNPJ Inválido !"
// (caption "Atenção"). An empty number is refused without a message.
bool ValidaCNPJ(const QString& sCNPJ, bool bMsg);
// The masks of the tax number fields: a person's (CPF) and a company's
// (CNPJ, letters allowed in its first 12 places).
QString MascaraCPF();
QString MascaraCNPJ();

// Looks the postal code up in the cities (CAD0006): true and the city's code
// when one has it. sLOGRADOURO is only cleared. Database errors reach the caller.
bool ValidaCEP(const QString& sValorCEP, int& iCODCIDADE, QString& sLOGRADOURO);

// Replaces every occurrence of vStr1 by vStr2 (a replacement that contains the
// search text is never searched again).
QString SubstituiCaractere(const QString& vString, const QString& vStr1, const QString& vStr2);

// Both dates given (not null) and the start not after the end; otherwise a
// message (caption "Atenção") and false.
bool VerificaPeriodo(const QDate& dDataIni, const QDate& dDataFim);
bool VerificaPeriodo(const QDateTime& dDataIni, const QDateTime& dDataFim);

} // namespace kivaro
