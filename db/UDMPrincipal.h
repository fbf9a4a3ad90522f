#pragma once

#include <QString>
#include <atomic>

namespace kivaro {

// The main data module: owns the database path and the settings record that
// every other part reads. One instance for the process, created first.
class TDMPrincipal {
public:
    TDMPrincipal() = default;
    TDMPrincipal(const TDMPrincipal&) = delete;
    TDMPrincipal& operator=(const TDMPrincipal&) = delete;

    // Creation sequence: database path, FbSincronizando := false, Conectar,
    // AtualizaBanco, CarregaDadosFilial, AtualizaGenerator. Errors of the
    // steps after Conectar reach the caller; a silent abort of a migration
    // stops the sequence without a message.
    void Criar();

    // Loads the settings record from SIS0054, SIS0001 and CONFIG and creates the
    // working folders. A database error stops the load at that point; fields not
    // reached keep their previous values.
    void CarregaDadosFilial();

    // ---- The settings record, in declaration order ----
    std::atomic<bool> FbSincronizando{false};
    QString FsDiretorioDown;
    QString FsDiretorioUP;
    int FiCasasDecValor = 0;
    int FiCodRepres = 0;
    QString sUsuario;
    QString FsNomeUsuario;
    QString FsFantasiaEmpresa;
    bool FbUsaCor = false;
    bool FbUsaTam = false;
    bool FbPrecoDifCor = false;
    bool FbPrecoDifTam = false;
    std::atomic<bool> FbConectadoInternet{false};
    bool fbNumTalaoPed = false;
    bool FbDevolverItem = false;
    bool FbExibeDescontoItem = false;
    bool FbAlterarVlrUnit = false;
    bool FbAlteraFormaPag = false;
    bool FbTabPrecoItem = false;
    bool FbDescricaoManualItem = false;
    bool FbUsaArredondamentoFinanceiroNaFatura = false;
    bool FbExibeEstoque = false;
    bool FbAmbienteProducao = false;
    QString FsCodDispositivo;
    QString FsCodRepres;
    QString FsCaminhoImagensWS;
    QString FsCaminhoImagemLocal;
    QString FsDataBase;
    int FiVersaoSistema = 0;
    double FeDescMax = 0;
};

// The process's main data module (null until created).
extern TDMPrincipal* DMPrincipal;

} // namespace kivaro
