#pragma once

#include "server/TabelaRegistros.h"
#include "sync/LeitorXML.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kivaro {

class ComandosImportacao;
class TDMCAD0014;
class TDMSincronizar;

// The receive run: download, the nine imports, the notices.
class ThAtualizarXMLDOWN : public QThread {
    Q_OBJECT
public:
    explicit ThAtualizarXMLDOWN(TDMSincronizar* dm) : dm_(dm) {}

protected:
    void run() override;

private:
    TDMSincronizar* dm_;
};

// The send run (its work is given by the order upload).
class ThGerarXMLUP : public QThread {
    Q_OBJECT
public:
    explicit ThGerarXMLUP(TDMSincronizar* dm) : dm_(dm) {}

protected:
    void run() override;

private:
    TDMSincronizar* dm_;
};

// The picture run (its work is given by the picture synchronisation).
class ThDOWNImagem : public QThread {
    Q_OBJECT
public:
    explicit ThDOWNImagem(TDMSincronizar* dm) : dm_(dm) {}

protected:
    void run() override;

private:
    TDMSincronizar* dm_;
};

// The synchronisation data module: starts the runs, fetches the server's files
// and imports the download files. Headless: it speaks through signals (memo,
// progress, end of a run) and the program's dialogs, from the worker thread.
class TDMSincronizar : public QObject {
    Q_OBJECT
public:
    // Reloads the settings record, gives its environment to the device file
    // exchange and takes a snapshot of what the runs need.
    explicit TDMSincronizar(QObject* parent = nullptr);
    // Waits for a run still going on (the window refuses to close during one).
    ~TDMSincronizar() override;

    // Server file listing: dispositivo, subpasta, nomearquivo, processado, arquivo.
    TabelaMemoria cdsArquivosDispositivoWS;

    // Result texts of the current run (appended to, each piece after a space).
    QString FsMsgErro;
    QString FsMsgAvisos;
    // Set by a receive run that ended well on an installation never synchronised.
    bool FbPrimeiroUso = false;

    // ---- Starting the runs (user-interface thread) ----
    // Each takes the run guard (FbSincronizando) atomically; false when another
    // run is going on or the thread could not start (the guard is released).
    bool XMLDOWNAll();
    bool XMLUPAll();
    bool DownImagensThread();
    bool emExecucao() const;

    // ---- The send work (worker thread) ----
    // Writes every finished, unsent order as "P" + code + "_" + device + ".XML"
    // in the upload folder, sends it to the server's "DOWN" and marks it sent
    // once the server has accepted it (each mark committed at once). True when
    // orders were selected and all were sent.
    bool XMLUPPedido();

    // ---- The picture work (worker thread) ----
    // Picture listing: cnpj, nome, imagem.
    TabelaMemoria cdsImagens;
    // Lists the catalogue and replaces the local pictures with it; the local
    // pictures stay as they were unless the whole catalogue arrived.
    bool DOWNImagensWS();
    // Writes the listed pictures into a staging folder beside `sPasta`, then
    // clears `sPasta` (DeletarImagensLocal) and moves them in. A name with a
    // path or "..", or bytes that are no picture, is refused (not written).
    // Nothing in `sPasta` changes when no picture could be staged or a staged
    // write failed. False when anything was refused or failed.
    bool GravarImagensLocal(const TabelaMemoria& cds, const QString& sPasta);
    // Deletes every file of the folder except those whose name holds
    // "SEMFOTO", ".zip" or ".rar" (any letter case). False when a file could
    // not be deleted (each one is named in a warning box).
    static bool DeletarImagensLocal(const QString& sPasta);

    // ---- The receive work (worker thread) ----
    void AtualizarXMLDOWN();
    // Fetches the waiting files into the download folder; false stops the run.
    bool DownloadArquivosWS();
    // Unpacks the entry named `sEntrada` (letter case ignored; the first entry
    // when empty) of an archive into the folder; the other entries are not
    // written and their names go to `ignoradas`. False when the archive does
    // not exist; throws Erro for a broken archive, one with more than
    // kMaximoEntradasZip entries, an entry whose name would leave the folder
    // or that is a symbolic link, a missing entry, or a content past
    // LimiteDescompactado (nothing is left written then).
    static bool DesZiparArquivo(const QString& sArquivoZip, const QString& sPastaDestino, const QString& sEntrada = QString(),
                                QStringList* ignoradas = nullptr);
    // The most an archive of that size may unpack to.
    static qint64 LimiteDescompactado(qint64 iTamanhoZip);
    static constexpr int kMaximoEntradasZip = 100;

    // One download file each; true when it was absent or imported.
    bool XMLDOWNLogin();
    bool XMLDOWNConfig();
    bool XMLDOWNPrazo();
    bool XMLDOWNCidades();
    bool XMLDOWNProdutos();
    bool XMLDOWNClientes();
    bool XMLDOWNTabPreco();
    bool XMLDOWNStatusPedido();
    bool XMLDOWNHistoricoPedido();

    // Upserts of one record element (inside an import's transaction).
    QString CadastraAtualizaLogin(const NoXML& no);
    QString CadastraAtualizaConfiguracoes(const NoXML& no);
    QString CadastraAtualizaPrazo(bool bSomenteRetornaValor, const NoXML& no);
    QString CadastraAtualizaTODASCidades(const NoXML& no);
    QString CadastraAtualizaCidade(const NoXML& no, QString& UF);
    QString CadastraAtualizaCliente(const NoXML& no);
    QString CadastraAtualizaStatusPedido(const NoXML& no);
    QString CadastraAtualizaHistoricoPedido(const NoXML& no);
    QString CadastraAtualizaProduto(const NoXML& no);
    QString CadastraAtualizaUnidade(const NoXML& no);
    QString CadastraAtualizaColecao(const NoXML& no);
    QString CadastraAtualizaCor(const NoXML& no);
    QString CadastraAtualizaTamanho(const NoXML& no);
    QString CadastraAtualizaTabPreco(bool bSomenteRetornaValor, const NoXML& no);

    // The names of the server files a receive run takes.
    static const QStringList& ArquivosAceitos();

    // Snapshot of the settings the runs use (taken on the user-interface thread).
    QString FsDiretorioDown;
    QString FsDiretorioUP;
    QString FsCodDispositivo;
    int FiCodRepres = 0;
    QString FsCaminhoImagensWS;    // the catalogue key
    QString FsCaminhoImagemLocal;  // the local picture folder
    bool FbAmbienteProducao = true;
    bool FbUsaCor = false;
    bool FbUsaTam = false;
    bool fbNumTalaoPed = false;

    // Rows written per transaction on working tables: at least this many,
    // and for at least this long (a user's save waits at most about that).
    int FiLinhasPorTransacao = 5000;
    int FiMsPorTransacao = 200;
    // Told (on the importing thread) after each of those transactions is
    // committed, with no write lock held.
    std::function<void()> aoConfirmarLote;
    // How each file is checked and decoded, on a thread of its own, ahead of
    // the rows being written (tests shorten its queue).
    LeituraParalela leituraArquivos;

    // What ends the application after the first receive (tests replace it).
    static std::function<void()> encerrarAplicacao;
    // Imports the notice files left in the download folder; the notice module
    // installs it at start-up (without it the receive run leaves them there).
    static std::function<void(const QString& sPasta)> importarMensagens;

signals:
    void memo(const QString& sLinha);
    void progressoMaximo(int iMaximo);
    void progressoPosicao(int iPosicao);
    // A run's thread has ended (delivered on the user-interface thread).
    void fimAtualizarXMLDOWN();
    void fimGerarXMLUP();
    void fimDownImagens();

public:
    // ---- End handlers (user-interface thread): summary line, guard released ----
    // Returns the line and whether it is an error line.
    std::pair<QString, bool> ThAtualizarXMLDOWNTerminated();
    std::pair<QString, bool> ThGerarXMLUPTerminated();
    std::pair<QString, bool> ThDownImagensTerminated();

private:
    friend class ThAtualizarXMLDOWN;
    friend class ThGerarXMLUP;
    friend class ThDOWNImagem;

    // One file: validation, one transaction, the records from the first element
    // named `sElemento` on, deletion after commit; the failure path otherwise.
    // `tabelasTrabalho`: tables the file rewrites on working copies (see
    // TabelasTrabalho.h), committed a lot of rows at a time.
    bool importar(const QString& sArquivo, const QString& sElemento, const QString& sLinhaMemo, bool bSoPrimeiro,
                  const std::function<void()>& antes, const std::function<void(LeitorXML&)>& registro,
                  const QStringList& tabelasTrabalho = {});
    void progresso(int iPosicao);
    void registroTabPreco(LeitorXML& leitor);
    void itemTabPreco(const QString& sCodTabela, const NoXML& item);
    void tomarInstantaneo();
    std::pair<QString, bool> fimDeExecucao(bool bComAvisos, const QString& sSucesso);

    ComandosImportacao* cmd_ = nullptr;  // of the file being imported
    // The price tables as the current file writes them (their working copies
    // during a price file).
    QString sTabelasPreco_ = QStringLiteral("CAD0028");
    QString sPrecos_ = QStringLiteral("CAD0088");
    int maximo_ = 0;
    int passo_ = 1;
    // Look-ups and upserts already done in the current file, whose repetition
    // with the same values would change nothing.
    QHash<QString, int> feitos_;
    QString chaveFeito_;  // the key of feitos_ being looked up
    QHash<QString, QPair<QString, QString>> cidades_;
    // What the catalogue holds for one product during one file (it does not
    // change while the file is written): whether the product exists, its
    // colours and its sizes (each read at the first item that names one).
    struct CatalogoPreco {
        bool existe = false;
        // The product's codes as the database stores them, sorted (see
        // entreOsCodigos in the import).
        std::optional<std::vector<std::string>> cores, tamanhos;
    };
    // By the product's code as the file writes it (the same text always finds
    // the same rows); a price file lists a product's items together, so the
    // last product's catalogue is kept at hand.
    std::unordered_map<QString, CatalogoPreco> catalogoPreco_;
    QString produtoPreco_;
    CatalogoPreco* catalogoAtual_ = nullptr;
    std::string codigoUtf8_;  // a colour or size code, as bound to a statement
    QHash<qlonglong, bool> prazosExistem_;

    std::unique_ptr<ThAtualizarXMLDOWN> TrAtualizarXMLDOWN;
    std::unique_ptr<ThGerarXMLUP> TrGerarXMLUP;
    // The customer module of a send run, created on the user-interface thread
    // (it reloads the settings record, which that thread owns) and freed there.
    std::unique_ptr<TDMCAD0014> clienteEnvio_;
    std::unique_ptr<ThDOWNImagem> TrDOWNImagem;
};

// The hash of a file's bytes (kHashArquivos), in hexadecimal. Throws Erro when it cannot be read.
QString HashArquivo(const QString& sCaminho);
// Forgets the imported-file records (ARQUIVOIMPORTADO) whose file is no longer
// in the folder: only a file committed and still present is skipped.
void LimparRegistrosImportados(const QString& sPasta);

// The file of that name in the folder, whatever the letter case of the name
// (the server and the archives may write it either way); empty when absent.
QString localizarArquivo(const QString& pasta, const QString& nome);

// Whether a file name taken from the server or an archive stays inside its
// folder: not empty, no path separator, no "..", not absolute, no drive.
bool nomeArquivoSeguro(const QString& nome);

} // namespace kivaro
