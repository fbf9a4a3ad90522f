#pragma once

#include <QString>

namespace kivaro {

// The values fixed for one deployment (company web service, version server,
// installer, help page, settings passwords). They come from the build; the
// program has no configuration file, environment variable or option for them.
struct ValoresImplantacao {
    QString urlSiteWS;       // root URL of the web-service host, ends with "/"
    QString usuarioWS;
    QString senhaWS;
    QString tokenWS;
    QString ftpHost;         // "host" or "host:port"
    QString ftpUsuario;
    QString ftpSenha;
    QString urlInstalador;
    QString urlAjuda;        // help page; empty: no help
    QString senhaConfig;     // settings panel password
    QString senhaAmbiente;   // password to choose the test environment
    QString ftpPasta;        // version server folder
    QString nomeInstalador;  // file name of the downloaded installer
};

const ValoresImplantacao& valoresImplantacao();

namespace teste {
// Test-only: replaces the deployment values (for example the server's port).
void definirValoresImplantacao(const ValoresImplantacao& v);
}

} // namespace kivaro
