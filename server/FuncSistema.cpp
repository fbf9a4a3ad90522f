#include "server/FuncSistema.h"

#include "platform/os/PastaPrograma.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QStringList>

namespace kivaro {

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252; the five unassigned
// bytes map to the control character of the same number, as Windows does.
constexpr char16_t kFaixa80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char byteDe(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kFaixa80[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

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

QByteArray paraPaginaCodigo(const QString& s) {
    QByteArray r;
    r.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            r.append('?');  // one character, one "?"
            ++i;
            continue;
        }
        r.append(byteDe(c.unicode()));
    }
    return r;
}

QString dePaginaCodigo(const QByteArray& bytes) {
    QString r;
    r.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        r.append(b >= 0x80 && b < 0xA0 ? QChar(kFaixa80[b - 0x80]) : QChar(b));
    }
    return r;
}

QString pelaPaginaCodigo(const QString& s) { return dePaginaCodigo(paraPaginaCodigo(s)); }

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
