/*
 * Helpers used by the server layer: Base64 encoding and decoding of byte arrays, a text
 * replacement applied line by line, and appending a log line to a file in the program's folder.
 * The appends from all threads share one mutex.
 */
#include "server/FuncSistema.h"

#include "platform/os/PastaPrograma.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QStringList>

namespace kivaro {

namespace {

// The mutex is a function-local static, created on first use. One mutex serialises every append,
// whatever file it targets.
QMutex& mutexArquivosTexto() {
    static QMutex m;
    return m;
}

} // namespace

QString EncodeBase64Bytes(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

QByteArray DecodeBase64Bytes(const QString& texto) {
    // Decoding ends at the first padding sign; characters outside the
    // alphabet (line breaks, anything beyond Latin-1) are skipped.
    const qsizetype fim = texto.indexOf(QLatin1Char('='));
    // Any text after the first "=" is dropped, even if more Base64 follows it.
    return QByteArray::fromBase64(QStringView(texto).left(fim < 0 ? texto.size() : fim).toLatin1());
}

QString StringReplaceFast(const QString& S, const QString& sAntigo, const QString& sNovo) {
    QString texto = S;
    // Everything from the first NUL character onward is ignored.
    const qsizetype nul = texto.indexOf(QChar(0));
    if (nul >= 0) texto.truncate(nul);
    QString r;
    r.reserve(texto.size());
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    auto acrescentarLinha = [&](qsizetype de, qsizetype ate) {
        QString linha = texto.mid(de, ate - de);
        // The replacement is skipped for an empty search text, so the line is copied unchanged.
        if (!sAntigo.isEmpty()) linha.replace(sAntigo, sNovo, Qt::CaseInsensitive);
        r.append(linha);
    };
    // A CRLF counts as one break. For example, "a\r\nb\rc" gives "abc", and every break is
    // removed, not only the matched ones.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            acrescentarLinha(inicio, i);
            if (c == QLatin1Char('\r') && i + 1 < n && texto.at(i + 1) == QLatin1Char('\n')) ++i;
            inicio = i + 1;
        }
    }
    // This picks up a last line that has no line break after it. A text ending in a break adds
    // nothing more.
    if (inicio < n) acrescentarLinha(inicio, n);
    return r;
}

void GravarTextoArquivo(const QString& sEventoLog, const QString& sCaminhoArquivo, bool bDataHora) {
    if (sCaminhoArquivo.trimmed().isEmpty()) return;
    QString linha = sEventoLog;
    if (bDataHora)
        linha = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                QStringLiteral(": ") + sEventoLog;
    QMutexLocker trava(&mutexArquivosTexto());
    QFile f(caminhoNoPrograma(sCaminhoArquivo));
    // If the file cannot be opened, the line is lost without notice. QFile's destructor closes the
    // file when the function returns.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // Each line is written as UTF-8 and ends with CRLF.
    f.write((linha + QStringLiteral("\r\n")).toUtf8());
}

} // namespace kivaro
