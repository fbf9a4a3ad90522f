#include "common/UFuncoesLog.h"

#include "platform/os/PastaPrograma.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>

namespace kivaro {

namespace {
// Windows-1252 bytes of a text; characters it lacks become "?".
QByteArray paraWindows1252(const QString& texto) {
    static const char16_t extras[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            r.append(static_cast<char>(u));
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (extras[i] != 0 && extras[i] == u) b = static_cast<char>(0x80 + i);
        r.append(b);
    }
    return r;
}
} // namespace

QString LinhaLogErro(const QDateTime& momento, const QString& sMensagem, const QString& s, const QString& sJanela,
                     const QString& sTitulo) {
    QString linha = momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss:zzz")) + QStringLiteral(" - ");
    if (!sJanela.isEmpty()) linha += sJanela + QStringLiteral(" (") + sTitulo + QStringLiteral(") - ");
    linha += sMensagem;
    if (!s.trimmed().isEmpty()) linha += QStringLiteral(" - ") + s;
    return linha;
}

void GravarLogErro(const QString& sMensagem, const QString& s, const QString& sNomeArquivo, const QString& sJanela,
                   const QString& sTitulo) {
    static QMutex mutex;
    QMutexLocker trava(&mutex);
    const QString caminho = QDir(pastaPrograma()).filePath(sNomeArquivo);
    QFile f(caminho);
    // Appended, never rewritten: an entry written before stays even if this one fails.
    const bool existia = f.exists() && f.size() > 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    QString texto;
    if (existia) texto += QStringLiteral("\r\n");
    texto += LinhaLogErro(QDateTime::currentDateTime(), sMensagem, s, sJanela, sTitulo) + QStringLiteral("\r\n");
    f.write(paraWindows1252(texto));
}

} // namespace kivaro
