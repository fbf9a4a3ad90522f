#pragma once

#include <QDateTime>
#include <QString>
#include <exception>

namespace kivaro {

// Appends one entry to the exception log `sNomeArquivo` in the program folder:
// "dd/mm/yyyy hh:mm:ss:zzz - " [+ window name " (" caption ") - "] + message
// [+ " - " + extra]. An existing file gets an empty line before the entry.
// Lines end in CR LF; the text is written in Windows-1252.
void GravarLogErro(const QString& sMensagem, const QString& s, const QString& sNomeArquivo,
                   const QString& sJanela = QString(), const QString& sTitulo = QString());

// The entry line itself (without line ends), for the moment given.
QString LinhaLogErro(const QDateTime& momento, const QString& sMensagem, const QString& s, const QString& sJanela,
                     const QString& sTitulo);

} // namespace kivaro
