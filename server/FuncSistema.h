#pragma once

#include "common/PaginaCodigo.h"

#include <QByteArray>
#include <QString>

namespace kivaro {

// ---- Base64 -------------------------------------------------------------------
// Standard alphabet, "=" padding, one line.
QString EncodeBase64Bytes(const QByteArray& bytes);
// Decodes Base64, skipping every character outside the alphabet (line breaks,
// blanks); stops at the first "=".
QByteArray DecodeBase64Bytes(const QString& texto);

// ---- Text -----------------------------------------------------------------------
// Splits `S` into lines (CR, LF or CRLF), stopping at the first NUL, replaces
// every occurrence of `sAntigo` by `sNovo` (letter case ignored) in each line and
// joins the lines with nothing between them.
QString StringReplaceFast(const QString& S, const QString& sAntigo, const QString& sNovo);

// Appends one line to a text file in the program's folder (`sCaminhoArquivo` is
// relative to it); with `bDataHora` the line starts with the date and time.
// Appends from every thread are serialised; errors are ignored.
void GravarTextoArquivo(const QString& sEventoLog, const QString& sCaminhoArquivo, bool bDataHora);

} // namespace kivaro
