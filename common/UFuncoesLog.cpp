/*
 * Builds error-log entries and appends them to a file in the program folder. GravarLogErro takes
 * the text from LinhaLogErro and converts it to bytes with paraPaginaCodigo.
 */
#include "common/UFuncoesLog.h"

#include "common/PaginaCodigo.h"
#include "platform/os/PastaPrograma.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>

namespace kivaro {

QString LinhaLogErro(const QDateTime& momento, const QString& sMensagem, const QString& s, const QString& sJanela,
                     const QString& sTitulo) {
    QString linha = momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss:zzz")) + QStringLiteral(" - ");
    // The caption is added only with a window name; a caption alone is ignored.
    if (!sJanela.isEmpty()) linha += sJanela + QStringLiteral(" (") + sTitulo + QStringLiteral(") - ");
    linha += sMensagem;
    // A blank extra text adds nothing, not even the separator.
    if (!s.trimmed().isEmpty()) linha += QStringLiteral(" - ") + s;
    return linha;
}

void GravarLogErro(const QString& sMensagem, const QString& s, const QString& sNomeArquivo, const QString& sJanela,
                   const QString& sTitulo) {
    // Serialises concurrent calls so entries from different threads are not interleaved.
    static QMutex mutex;
    QMutexLocker trava(&mutex);
    const QString caminho = QDir(pastaPrograma()).filePath(sNomeArquivo);
    QFile f(caminho);
    // Appended, never rewritten: an entry written before stays even if this one fails.
    const bool existia = f.exists() && f.size() > 0;
    // A file that cannot be opened drops the entry without any report.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    QString texto;
    if (existia) texto += QStringLiteral("\r\n");
    texto += LinhaLogErro(QDateTime::currentDateTime(), sMensagem, s, sJanela, sTitulo) + QStringLiteral("\r\n");
    f.write(paraPaginaCodigo(texto));
}

} // namespace kivaro
