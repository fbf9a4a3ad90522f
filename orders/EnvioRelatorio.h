#pragma once

#include "platform/report/Report.h"

#include <QString>

namespace kivaro {

// Formats a printout can be e-mailed in, in the order offered.
enum class FormatoEnvio { Nenhum, AutoImprimivel, PDF, RTF, HTML };

// The viewer program of self-printing files: "Preview.exe" in the current
// folder, else in the program's folder (the path is returned either way).
QString CaminhoVisualizador();
// Formats available now: self-printing only beside its viewer; the others
// when the report engine has their export filter.
bool FormatoDisponivel(FormatoEnvio f);
// The first available format: self-printing, else PDF, RTF, HTML; Nenhum when none.
FormatoEnvio FormatoInicial();
// Extension of a format's file (".exe" for self-printing).
QString ExtensaoFormato(FormatoEnvio f);

// Files handed to the mail program are written to this folder (under the
// program's folder) and stay there while the mail program may read them; files
// older than a day are removed at the next start (and before each sending).
QString PastaArquivosEmail();
void LimparArquivosEmailAntigos();
// A file name from the subject: characters not allowed in file names become
// "_", an empty subject gives "Pedido"; followed by the extension.
QString NomeArquivoEmail(const QString& sAssunto, const QString& sExtensao);

// A self-printing file: the viewer's bytes, the pages in the report engine's
// storage, "@SELF" in UTF-16 LE, a zero byte and the viewer's size (32-bit LE).
// Throws Erro when a file cannot be read or written.
void MakeSelfPrint(const QString& sVisualizador, const QString& sDestino, const report::PreparedReport& paginas);

struct ResultadoEnvio {
    bool entregue = false;    // the hand-over was attempted
    int codigo = 0;           // its result code (TSendMail)
    QString arquivo;          // the file written
};

// Writes the pages in the chosen format and hands a message to the mail
// program: the subject, the recipients separated by ";" (one recipient each),
// the file attached. A file that cannot be written is reported in an "Erro"
// box and nothing is handed over; when no mail program can be reached the
// file stays and its folder is opened.
ResultadoEnvio EnviarRelatorioPorEmail(const report::PreparedReport& paginas, const QString& sDestinatarios,
                                       const QString& sAssunto, FormatoEnvio formato);

} // namespace kivaro
