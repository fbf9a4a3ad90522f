/*
 * Stores the last receive time as "yyyy-MM-dd HH:mm:ss" text in CONFIG.DTRECEBIMENTO, reads it
 * back, signals each new record through one process-wide AvisosRecebimento, and grades the data's
 * age for display.
 */
#include "db/Recebimento.h"

#include "db/UBD.h"

namespace kivaro {

void RegistraRecebimento(const QDateTime& quando) {
    // With no WHERE clause, every CONFIG row gets the same time.
    executarSQL(QStringLiteral("UPDATE CONFIG SET DTRECEBIMENTO = ?"),
                {quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    emit avisosRecebimento().registrado();
}

QDateTime UltimoRecebimento() {
    const QString texto = valorUnico(QStringLiteral("SELECT MAX(DTRECEBIMENTO) FROM CONFIG")).toString().trimmed();
    if (texto.isEmpty()) return {};
    // Only the first 19 characters are parsed, dropping fractions or a zone suffix; a 'T'
    // separator is accepted as a second form.
    QDateTime d = QDateTime::fromString(texto.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) d = QDateTime::fromString(texto.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return d;
}

AvisosRecebimento& avisosRecebimento() {
    static AvisosRecebimento a;
    return a;
}

FrescorDados AvaliaFrescor(const QDateTime& ultimo, const QDateTime& agora, bool bNuncaSincronizado) {
    if (!ultimo.isValid()) {
        if (bNuncaSincronizado) return {QStringLiteral("Dados ainda não recebidos"), FrescorDados::MuitoAntigo};
        return {QStringLiteral("Data do último recebimento de dados desconhecida"), FrescorDados::Antigo};
    }
    constexpr qint64 dia = 24 * 60 * 60;
    // Age is in seconds and the limits are strict: exactly 7 days is still Recente, and a future
    // date is Recente too.
    const qint64 idade = ultimo.secsTo(agora);
    FrescorDados f{QStringLiteral("Dados recebidos em ") + ultimo.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                   FrescorDados::Recente};
    if (idade > 30 * dia)
        f.nivel = FrescorDados::MuitoAntigo;
    else if (idade > 7 * dia)
        f.nivel = FrescorDados::Antigo;
    return f;
}

} // namespace kivaro
