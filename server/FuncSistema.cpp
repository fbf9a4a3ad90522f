#include "server/FuncSistema.h"

#include "platform/os/PastaPrograma.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QStringList>

namespace kivaro {

namespace {

constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valorBase64(char16_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

QMutex& mutexArquivosTexto() {
    static QMutex m;
    return m;
}

} // namespace

QString EncodeBase64Bytes(const QByteArray& bytes) {
    QString r;
    r.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        r.append(QLatin1Char(kAlfabeto[(v >> 18) & 63]));
        r.append(QLatin1Char(kAlfabeto[(v >> 12) & 63]));
        r.append(QLatin1Char(kAlfabeto[(v >> 6) & 63]));
        r.append(QLatin1Char(kAlfabeto[v & 63]));
    }
    if (n - i == 1) {
        const unsigned v = p[i] << 16;
        r.append(QLatin1Char(kAlfabeto[(v >> 18) & 63]));
        r.append(QLatin1Char(kAlfabeto[(v >> 12) & 63]));
        r.append(QStringLiteral("=="));
    } else if (n - i == 2) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        r.append(QLatin1Char(kAlfabeto[(v >> 18) & 63]));
        r.append(QLatin1Char(kAlfabeto[(v >> 12) & 63]));
        r.append(QLatin1Char(kAlfabeto[(v >> 6) & 63]));
        r.append(QLatin1Char('='));
    }
    return r;
}

QByteArray DecodeBase64Bytes(const QString& texto) {
    QByteArray r;
    r.reserve(texto.size() * 3 / 4);
    unsigned acumulado = 0;
    int bits = 0;
    for (const QChar c : texto) {
        if (c == QLatin1Char('=')) break;
        const int v = valorBase64(c.unicode());
        if (v < 0) continue;
        acumulado = (acumulado << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            r.append(static_cast<char>((acumulado >> bits) & 0xFF));
        }
    }
    return r;
}

QString StringReplaceFast(const QString& S, const QString& sAntigo, const QString& sNovo) {
    QString texto = S;
    const qsizetype nul = texto.indexOf(QChar(0));
    if (nul >= 0) texto.truncate(nul);
    QString r;
    r.reserve(texto.size());
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    auto acrescentarLinha = [&](qsizetype de, qsizetype ate) {
        QString linha = texto.mid(de, ate - de);
        if (!sAntigo.isEmpty()) linha.replace(sAntigo, sNovo, Qt::CaseInsensitive);
        r.append(linha);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            acrescentarLinha(inicio, i);
            if (c == QLatin1Char('\r') && i + 1 < n && texto.at(i + 1) == QLatin1Char('\n')) ++i;
            inicio = i + 1;
        }
    }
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
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write((linha + QStringLiteral("\r\n")).toUtf8());
}

} // namespace kivaro
