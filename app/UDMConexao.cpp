/*
 * Runs the internet and version checks on worker threads. ThVerificaConexao stores a status text
 * and sets DMPrincipal's connected flag. ThVerificaVersao copies the settings it needs in its
 * constructor, lists the FTP version folder while running and reports through its signal.
 */
#include "app/UDMConexao.h"

#include "db/UDMPrincipal.h"
#include "platform/ValoresImplantacao.h"
#include "platform/os/Conexao.h"
#include "server/TarvoHTTP.h"

namespace kivaro {

void ThVerificaConexao::VerificarConexao(QString& sTexto) {
    bool bConectado = false;
    try {
        bConectado = verificadorConexao().conectado();
    } catch (...) {
        bConectado = false;
    }
    sTexto = bConectado ? TextoConectado : TextoDesconectado;
    if (DMPrincipal) DMPrincipal->FbConectadoInternet = bConectado;
}

void ThVerificaConexao::run() { VerificarConexao(FsStatusConexao); }

bool AvaliaListaVersoes(const QStringList& nomes, int iVersaoSistema) {
    const QString atual = QString::number(iVersaoSistema);
    bool result = false;
    for (const QString& nome : nomes) {
        if (nome == QLatin1String(".") || nome == QLatin1String("..")) continue;
        // A name equal to the running number ends the walk with false, and any other name sets
        // true. With version 42: {".", "41", "42"} gives false, {"41"} gives true, an empty list
        // gives false.
        if (nome == atual) return false;
        result = true;
    }
    return result;
}

bool TemNovaVersao(int iVersaoSistema, const std::function<bool()>& cancelar) {
    try {
        const ValoresImplantacao& v = valoresImplantacao();
        if (v.ftpHost.isEmpty()) return false;
        QStringList nomes;
        if (!ListarNomesFTP(v.ftpHost, v.ftpUsuario, v.ftpSenha, v.ftpPasta, nomes, 20000, cancelar)) return false;
        return AvaliaListaVersoes(nomes, iVersaoSistema);
    } catch (...) {
        return false;
    }
}

ThVerificaVersao::ThVerificaVersao() {
    if (!DMPrincipal) return;
    bConectado_ = DMPrincipal->FbConectadoInternet;
    iCodRepres_ = DMPrincipal->FiCodRepres;
    sCodDispositivo_ = DMPrincipal->FsCodDispositivo;
    iVersaoSistema_ = DMPrincipal->FiVersaoSistema;
}

void ThVerificaVersao::run() {
    if (!bConectado_ || iCodRepres_ == 0 || sCodDispositivo_.isEmpty()) return;
    const bool r = TemNovaVersao(iVersaoSistema_, [this] { return isInterruptionRequested(); });
    // A run that was interrupted emits nothing, so a closing window gets no late result.
    if (!isInterruptionRequested()) emit resultado(r);
}

} // namespace kivaro
