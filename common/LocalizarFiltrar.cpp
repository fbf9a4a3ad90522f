/*
 * Typed search and F3 narrowing over a RecordSet. LocalizarDigitado moves the current row with a
 * case-insensitive partial-key locate. FiltrarContendo and FiltrarDia instead install an in-memory
 * row predicate through setFilter, which captures the field index and the text or the bounds by
 * value.
 */
#include "common/LocalizarFiltrar.h"

#include "platform/Erro.h"
#include "platform/dataset/TextoExibido.h"
#include "platform/dialogs/Dialogs.h"

namespace kivaro {

namespace {
bool textual(FieldType t) { return t == FieldType::Text || t == FieldType::FixedText || t == FieldType::Memo; }
} // namespace

ResultadoLocalizar LocalizarDigitado(RecordSet& rs, const QString& sCampo, const QString& sTexto) {
    // Whitespace-only text counts as blank, but the untrimmed text is what is searched.
    if (sTexto.trimmed().isEmpty() || !rs.active() || sCampo.isEmpty()) return ResultadoLocalizar::Ignorado;
    try {
        // Names from the company are stored with XML escapes: a typed "&" also
        // looks for the stored "&amp;".
        const QString escapado = TextoArmazenadoEscapado(sTexto);
        // The plain text is tried first; the escaped form is tried only when it differs, so a text
        // with nothing to escape costs one locate.
        const bool achou = rs.locate(sCampo, {sTexto}, LocateCaseInsensitive | LocatePartialKey) ||
                           (escapado != sTexto && rs.locate(sCampo, {escapado}, LocateCaseInsensitive | LocatePartialKey));
        return achou ? ResultadoLocalizar::Encontrado : ResultadoLocalizar::NaoEncontrado;
    } catch (const AbortSilencioso&) {
        // A scroll handler refused to leave the current row.
        return ResultadoLocalizar::NaoEncontrado;
    } catch (const std::exception&) {
        // Any other exception from locate, such as a text that does not convert to the field type,
        // is reported here and answered Invalido.
        MensagemAtencao(QStringLiteral("Valor de pesquisa inválido."));
        return ResultadoLocalizar::Invalido;
    }
}

bool FiltrarContendo(RecordSet& rs, const QString& sCampo, const QString& sTexto) {
    if (!rs.active()) return false;
    const int f = rs.fieldIndex(sCampo);
    if (f < 0 || !textual(rs.fieldDef(f).type)) return false;
    // Upper-cased once here; each row's shown text is upper-cased per call, so "ab" matches
    // "xABy".
    const QString procurado = sTexto.toUpper();
    // Compared with the text as shown (stored escapes decoded).
    rs.setFilter([f, procurado](RecordSet& r) { return TextoExibido(r.valueOf(f).toString()).toUpper().contains(procurado); });
    return true;
}

bool FiltrarDia(RecordSet& rs, const QString& sCampo, const QDate& dia) {
    if (!rs.active() || !dia.isValid()) return false;
    const int f = rs.fieldIndex(sCampo);
    if (f < 0) return false;
    // Whole seconds bound the day, so a value at 23:59:59.500 is later than ate and is left out.
    const QDateTime de(dia, QTime(0, 0)), ate(dia, QTime(23, 59, 59));
    rs.setFilter([f, de, ate](RecordSet& r) {
        const QDateTime v = r.valueOf(f).toDateTime();
        // A null or non-date value gives an invalid QDateTime, and the row is dropped.
        return v.isValid() && v >= de && v <= ate;
    });
    return true;
}

} // namespace kivaro
