/*
 * Keeps the deployment values in one function-local static built from the macros of the generated
 * header. valoresImplantacao hands out a read-only reference to it, and the test hook assigns over
 * the same object, so every later read sees the replacement.
 */
#include "platform/ValoresImplantacao.h"

#include "ValoresImplantacao_gerado.h"

namespace kivaro {

namespace {
// The version server as "host" or "host:port".
QString hostFTP() {
    const QString host = QStringLiteral(KIVARO_DEPLOY_FTP_HOST);
    const QString porta = QStringLiteral(KIVARO_DEPLOY_FTP_PORTA).trimmed();
    // The port is appended only when both parts are non-empty. Host "h" with port " 21 " gives
    // "h:21"; an empty port leaves "h"; an empty host stays empty.
    return porta.isEmpty() || host.isEmpty() ? host : host + QLatin1Char(':') + porta;
}

ValoresImplantacao& instancia() {
    // Built on the first call. The macro values are listed in the struct's field order, which
    // positional brace initialisation depends on.
    static ValoresImplantacao v{
        QStringLiteral(KIVARO_DEPLOY_WS_URL),        QStringLiteral(KIVARO_DEPLOY_WS_USUARIO),
        QStringLiteral(KIVARO_DEPLOY_WS_SENHA),      QStringLiteral(KIVARO_DEPLOY_WS_TOKEN),
        hostFTP(),                                   QStringLiteral(KIVARO_DEPLOY_FTP_USUARIO),
        QStringLiteral(KIVARO_DEPLOY_FTP_SENHA),     QStringLiteral(KIVARO_DEPLOY_URL_INSTALADOR),
        QStringLiteral(KIVARO_DEPLOY_URL_AJUDA),     QStringLiteral(KIVARO_DEPLOY_SENHA_CONFIG),
        QStringLiteral(KIVARO_DEPLOY_SENHA_AMBIENTE), QStringLiteral(KIVARO_DEPLOY_FTP_PASTA),
        QStringLiteral(KIVARO_DEPLOY_NOME_INSTALADOR),
    };
    return v;
}
} // namespace

const ValoresImplantacao& valoresImplantacao() { return instancia(); }

void teste::definirValoresImplantacao(const ValoresImplantacao& v) { instancia() = v; }

} // namespace kivaro
