/*
 * Text helpers for input checks and display: digit-only tests, e-mail and CPF/CNPJ check-digit
 * validation, mask removal, descriptor-driven formatting, padding and replacement, a postal-code
 * lookup and a date-range check. FormatarString splits its descriptor at "@" and hands the value
 * to the mask, number, date or key-list formatter; the list kinds find their text through
 * textoDoPar. Validators that show messages still answer a plain bool, so the caller decides what
 * happens next.
 */
#include "common/UFuncoesTexto.h"

#include "common/FormatoExibicao.h"
#include "common/InscricaoEstadual.h"
#include "common/Mascara.h"
#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

namespace kivaro {

namespace {
// Only ASCII 0 to 9 count; other Unicode digits fail.
bool ehDigito(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The text of the pair whose key equals `chave` in "key=text|key=text"; null
// when no key matches.
QString textoDoPar(const QString& lista, const QString& chave) {
    // Walks the pairs left to right and answers the first match, so a repeated key keeps its first
    // text. Example: "1=Sim|2=Não" with key "2" gives "Não", and with "3" a null string.
    qsizetype i = 0;
    while (i < lista.size()) {
        const qsizetype igual = lista.indexOf(u'=', i);
        if (igual < 0) break;
        const QString k = lista.mid(i, igual - i);
        const qsizetype barra = lista.indexOf(u'|', igual + 1);
        const QString texto = lista.mid(igual + 1, barra < 0 ? -1 : barra - igual - 1);
        // A key with nothing after "=" yields a null mid(). Turning it into an empty, non-null
        // string keeps "found, empty" apart from "not found", which callers test with isNull().
        if (k == chave) return texto.isNull() ? QStringLiteral("") : texto;
        if (barra < 0) break;
        i = barra + 1;
    }
    return QString();
}
} // namespace

bool VerificaSomenteNumeros(const QString& str) {
    // Blank or whitespace-only text is refused here, because the loop alone would accept an empty
    // string.
    if (str.trimmed().isEmpty()) return false;
    for (QChar c : str)
        if (!ehDigito(c)) return false;
    return true;
}

QString FormatarString(const QString& sFormat, const QString& sString, const QString& sValorCondicao) {
    // Without "@" the whole descriptor is the kind and the pattern is empty, so "S" alone formats
    // with an empty mask.
    if (sFormat.isEmpty() || sString.isEmpty()) return sString;
    const qsizetype arroba = sFormat.indexOf(u'@');
    const QString padrao = arroba < 0 ? QString() : sFormat.left(arroba);
    const QString tipo = arroba < 0 ? sFormat : sFormat.mid(arroba + 1);
    if (tipo == QLatin1String("S")) return MascaraEdicao(padrao).formatar(sString);
    if (tipo == QLatin1String("N")) return FormatFloat(padrao, StrToFloat(sString));
    if (tipo == QLatin1String("D")) return FormatDateTime(padrao, StrToDateTime(sString));
    if (tipo == QLatin1String("C")) {
        const QString t = textoDoPar(padrao, sString);
        return t.isNull() ? QString() : t;
    }
    if (tipo == QLatin1String("A")) {
        // For kind A the list holds masks keyed by the selector: "F=###|J=##" with sValorCondicao
        // "J" formats sString with "##".
        const QString mascara = textoDoPar(padrao, sValorCondicao);
        return mascara.isNull() ? QString() : MascaraEdicao(mascara).formatar(sString);
    }
    return QString();
}

int ContaCaracteres(const QString& sTexto, QChar cCaractere) { return static_cast<int>(sTexto.count(cCaractere)); }

QString PadR(const QString& sTexto, const QString& sCaracteres, int iTamanho) {
    QString r = sTexto;
    if (sCaracteres.isEmpty()) return r;  // would never grow
    while (r.size() < iTamanho) r += sCaracteres;
    return r;
}

bool CheckAllowed(const QString& st) {
    for (QChar c : st) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                        u == u'-' || u == u'.' || u == u'_';
        if (!ok) return false;
    }
    return true;
}

bool ValidaEmail(const QString& sEmail) {
    const qsizetype p = sEmail.indexOf(u'@');
    // The ".." test covers the whole address, the local part included.
    if (p < 0 || sEmail.contains(QLatin1String(".."))) return false;
    // The split is at the first "@"; a second "@" lands in the domain and then fails CheckAllowed.
    const QString local = sEmail.left(p);
    const QString dominio = sEmail.mid(p + 1);
    if (local.isEmpty() || dominio.size() < 4) return false;
    const qsizetype ponto = dominio.indexOf(u'.');  // from 0; the rule counts from 1
    // At least three characters must follow the domain's first dot. "bc.de" has size 5 and its dot
    // at 2, so 3 >= 3 refuses it; "bc.def" gives 3 >= 4, false, so it passes.
    if (ponto < 0 || ponto + 1 >= dominio.size() - 2) return false;
    return CheckAllowed(local) && CheckAllowed(dominio);
}

bool ValidaInscricaoEstatual(const QString& sIE, const QString& sUF) {
    if (ie::valida(sIE, sUF)) return true;
    MensagemErro(QStringLiteral("Inscrição inválida para ") + sUF, QStringLiteral("Erro"));
    return false;
}

QString RemoveChar(const QString& Texto, const QString& sChar) {
    if (sChar.isEmpty()) return Texto;
    QString r = Texto;
    // Only the first character of sChar is removed: "-/" removes just "-".
    r.remove(sChar.at(0));
    return r;
}

QString TiraMask(const QString& sString) {
    return RemoveChar(RemoveChar(RemoveChar(sString, QStringLiteral(".")), QStringLiteral("-")), QStringLiteral("/"));
}

bool ValidaCPF(const QString& sNrCPF, bool bMsg) {
    // Spaces and other punctuation are not stripped, so any that remain make the final compare
    // with the 11-character result fail.
    const QString numero = TiraMask(sNrCPF);
    if (numero.trimmed().isEmpty()) return false;
    const QString titulo = QStringLiteral("Atenção");
    // Only the first nine places must be digits; the check digits are judged by the final compare.
    bool formaValida = numero.size() >= 9;
    for (qsizetype i = 0; i < 9 && formaValida; ++i) formaValida = ehDigito(numero[i]);
    if (!formaValida) {
        if (bMsg) MensagemErro(QStringLiteral("Valor informado não é válido !"), titulo);
        return false;
    }
    QString calculado = numero.left(9);
    // The first pass weights the nine base digits 10 down to 2, and the second weights ten digits
    // 11 down to 2. A remainder below 2 gives digit 0, otherwise 11 minus the remainder (sum 100:
    // remainder 1, digit 0; sum 105: remainder 6, digit 5).
    for (int n = 9; n <= 10; ++n) {
        int s = 0;
        for (int i = 0; i < n; ++i) s += (n + 1 - i) * (calculado[i].unicode() - u'0');
        const int r = s % 11;
        calculado.append(QChar(u'0' + (r < 2 ? 0 : 11 - r)));
    }
    // Equality needs exactly 11 characters, so any trailing character refuses the number.
    if (numero == calculado) return true;
    if (bMsg) MensagemErro(QStringLiteral("C.P.F. Inválido !"), titulo);
    return false;
}

bool ValidaCNPJ(const QString& sCNPJ, bool bMsg) {
    if (sCNPJ.isEmpty() || sCNPJ == QLatin1String("  .   .   /    -  ")) return false;
    const QString titulo = QStringLiteral("Atenção");
    // Upper-casing lets lower-case letters in the base count as their capitals.
    const QString numero = sCNPJ.toUpper();
    bool formaValida = numero.size() >= 12;
    for (qsizetype i = 0; i < 12 && formaValida; ++i) {
        const char16_t u = numero[i].unicode();
        formaValida = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z');
    }
    if (!formaValida) {
        if (bMsg) MensagemErro(QStringLiteral("Valor do CNPJ não é válido !"), titulo);
        return false;
    }
    // Each character is worth its code minus 48: '0'–'9' → 0–9, 'A' → 17 … 'Z' → 42.
    static constexpr int pesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    QString calculado = numero.left(12);
    for (int n = 12; n <= 13; ++n) {
        int s = 0;
        // With n = 12 the index i + 1 applies weights 5, 4, 3, 2, 9 … 2 to the twelve base
        // characters. With n = 13 all thirteen weights, starting at 6, apply to the base plus the
        // first check digit.
        for (int i = 0; i < n; ++i) s += pesos[i + 13 - n] * (calculado[i].unicode() - u'0');
        const int r = s % 11;
        // A remainder of 0 or 1 gives check digit 0, otherwise 11 minus the remainder. The
        // computed check digits are therefore always numeric, so a letter stored in those places
        // never matches.
        calculado.append(QChar(u'0' + (r > 1 ? 11 - r : 0)));
    }
    if (numero == calculado) return true;
    if (bMsg) MensagemErro(QStringLiteral("CNPJ Inválido !"), titulo);
    return false;
}

QString MascaraCPF() { return QStringLiteral("###\\.###\\.###\\-##;0; "); }
QString MascaraCNPJ() { return QStringLiteral("aa\\.aaa\\.aaa\\/aaaa\\-##;0; "); }

bool ValidaCEP(const QString& sValorCEP, int& iCODCIDADE, QString& sLOGRADOURO) {
    // Cleared on every call, found or not. iCODCIDADE is written only on success, so a miss leaves
    // the caller's value as it was.
    sLOGRADOURO.clear();
    // The code is bound, never spliced into the statement.
    const QVariant v = valorUnico(QStringLiteral("SELECT CODIGO FROM CAD0006 WHERE CEP = ?"), {sValorCEP});
    const int codigo = v.isNull() ? 0 : v.toInt();
    // A null result and a stored code 0 both count as not found.
    if (codigo == 0) return false;
    iCODCIDADE = codigo;
    return true;
}

QString SubstituiCaractere(const QString& vString, const QString& vStr1, const QString& vStr2) {
    // A search text equal to its replacement would be found again forever.
    if (vStr1.isEmpty() || vStr1 == vStr2) return vString;
    QString feito;
    QString resto = vString;
    qsizetype p;
    // Each pass searches from the front of resto, so a replacement's own text could be found again
    // unless it has been moved to feito.
    while ((p = resto.indexOf(vStr1)) >= 0) {
        const qsizetype q = resto.indexOf(vStr2);
        // When the longer replacement already sits at or before the next match, everything up to
        // its end moves to feito. Trace "a" to "aa" on "ab": the first pass gives "aab"; next,
        // "aa" is at 0 and moves out, the remaining "b" has no "a", and the result is "aab".
        if (vStr2.size() > vStr1.size() && q >= 0 && q <= p) {
            feito += resto.left(q + vStr2.size());
            resto.remove(0, q + vStr2.size());
        } else {
            resto.replace(p, vStr1.size(), vStr2);
        }
    }
    return feito + resto;
}

bool VerificaPeriodo(const QDate& dDataIni, const QDate& dDataFim) {
    // An invalid date becomes a null date-time, which the other overload reports as not given;
    // valid dates are compared at midnight.
    return VerificaPeriodo(dDataIni.isValid() ? QDateTime(dDataIni, QTime(0, 0)) : QDateTime(),
                           dDataFim.isValid() ? QDateTime(dDataFim, QTime(0, 0)) : QDateTime());
}

bool VerificaPeriodo(const QDateTime& dDataIni, const QDateTime& dDataFim) {
    QString erro;
    // The checks run in this order and only the first problem is shown: missing start, missing
    // end, then start after end. Equal dates pass.
    if (!dDataIni.isValid()) erro = QStringLiteral("A data inicial deve ser informada.");
    else if (!dDataFim.isValid()) erro = QStringLiteral("A data final deve ser informada.");
    else if (dDataIni > dDataFim) erro = QStringLiteral("A data inicial não deve ser maior que a data final.");
    if (erro.isEmpty()) return true;
    MensagemAtencao(erro);
    return false;
}

} // namespace kivaro
