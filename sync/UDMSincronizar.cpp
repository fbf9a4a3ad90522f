/*
 * Runs three synchronisation jobs, each on its own QThread and never two at once: the download and
 * import of the server's files, the generation of the upload, and the download of images. Each
 * start function takes the shared FbSincronizando guard and copies the main module's settings into
 * this object, so the worker reads those copies. Its body then turns every failure into text in
 * FsMsgErro. Each thread's finished signal is queued to an end handler on this object's thread.
 * The ...Terminated functions build the closing message, wait for and free the thread, and release
 * the guard.
 */
#include "sync/UDMSincronizar.h"

#include "db/Recebimento.h"
#include "sync/TabelasTrabalho.h"

#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/dialogs/Dialogs.h"
#include "registers/CAD0014DM.h"
#include "server/VendasDispositivoDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace kivaro {

// This may stay empty, and the download run then skips it. The default encerrarAplicacao queues
// quit() to the application's event loop instead of calling it directly.
std::function<void(const QString&)> TDMSincronizar::importarMensagens;
std::function<void()> TDMSincronizar::encerrarAplicacao = [] {
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
};

// The main module loads its branch data and passes its production flag to the device module before
// the first snapshot of settings is taken.
TDMSincronizar::TDMSincronizar(QObject* parent)
    : QObject(parent), cdsArquivosDispositivoWS(tabelaArquivosDispositivo()), cdsImagens(tabelaImagens()) {
    if (DMPrincipal) DMPrincipal->CarregaDadosFilial();
    if (DMVendasDispositivo && DMPrincipal) DMVendasDispositivo->FbAmbienteProducao = DMPrincipal->FbAmbienteProducao;
    tomarInstantaneo();
}

TDMSincronizar::~TDMSincronizar() {
    for (QThread* t : {static_cast<QThread*>(TrAtualizarXMLDOWN.get()), static_cast<QThread*>(TrGerarXMLUP.get()),
                       static_cast<QThread*>(TrDOWNImagem.get())})
        if (t) {
            t->requestInterruption();
            t->wait();
        }
    // A thread that ended without its end handler having run still holds the guard.
    if (TrAtualizarXMLDOWN || TrGerarXMLUP || TrDOWNImagem)
        if (DMPrincipal) DMPrincipal->FbSincronizando = false;
}

// The workers read these copies, not DMPrincipal. The copy is taken again at each start, so a
// setting changed between runs is seen. Without a main module nothing is copied.
void TDMSincronizar::tomarInstantaneo() {
    if (!DMPrincipal) return;
    FsDiretorioDown = DMPrincipal->FsDiretorioDown;
    FsDiretorioUP = DMPrincipal->FsDiretorioUP;
    FsCodDispositivo = DMPrincipal->FsCodDispositivo;
    FiCodRepres = DMPrincipal->FiCodRepres;
    FsCaminhoImagensWS = DMPrincipal->FsCaminhoImagensWS;
    FsCaminhoImagemLocal = DMPrincipal->FsCaminhoImagemLocal;
    FbAmbienteProducao = DMPrincipal->FbAmbienteProducao;
    FbUsaCor = DMPrincipal->FbUsaCor;
    FbUsaTam = DMPrincipal->FbUsaTam;
    fbNumTalaoPed = DMPrincipal->fbNumTalaoPed;
}

// A thread object still held counts as running, even after it has finished, until its end handler
// resets it.
bool TDMSincronizar::emExecucao() const { return TrAtualizarXMLDOWN || TrGerarXMLUP || TrDOWNImagem; }

// DownloadArquivosWS compares against these names after trimming and upper-casing the server's
// name, so case on the server does not matter.
const QStringList& TDMSincronizar::ArquivosAceitos() {
    static const QStringList nomes{
        QStringLiteral("CAD0011.XML"), QStringLiteral("CAD0011.ZIP"), QStringLiteral("SIS0001.XML"),
        QStringLiteral("SIS0001.ZIP"), QStringLiteral("CAD0125.XML"), QStringLiteral("CAD0125.ZIP"),
        QStringLiteral("CAD0006.XML"), QStringLiteral("CAD0006.ZIP"), QStringLiteral("CAD0028.XML"),
        QStringLiteral("CAD0028.ZIP"), QStringLiteral("CAD0030.XML"), QStringLiteral("CAD0030.ZIP"),
        QStringLiteral("CAD0038.XML"), QStringLiteral("CAD0038.ZIP"), QStringLiteral("CAD0124.XML"),
        QStringLiteral("CAD0124.ZIP"), QStringLiteral("SIS0054.XML"), QStringLiteral("SIS0054.ZIP"),
        QStringLiteral("ATUALIZAR")};
    return nomes;
}

// ---- Starting the runs ---------------------------------------------------------

namespace {
// The compare-exchange from false to true lets only one caller win, even across threads. The
// result is false when another run holds the guard or when there is no main module.
bool tomarGuarda() {
    bool livre = false;
    return DMPrincipal && DMPrincipal->FbSincronizando.compare_exchange_strong(livre, true);
}
} // namespace

bool TDMSincronizar::XMLDOWNAll() {
    if (emExecucao() || !tomarGuarda()) return false;
    FsMsgErro.clear();
    FsMsgAvisos.clear();
    FbPrimeiroUso = false;
    tomarInstantaneo();
    emit memo(QStringLiteral("Conectado. Buscando arquivos.."));
    TrAtualizarXMLDOWN = std::make_unique<ThAtualizarXMLDOWN>(this);
    connect(TrAtualizarXMLDOWN.get(), &QThread::finished, this, &TDMSincronizar::fimAtualizarXMLDOWN,
            Qt::QueuedConnection);
    TrAtualizarXMLDOWN->start();
    // A thread that failed to start is neither running nor finished. The guard is released then,
    // because no end handler will run.
    if (!TrAtualizarXMLDOWN->isRunning() && !TrAtualizarXMLDOWN->isFinished()) {
        TrAtualizarXMLDOWN.reset();
        DMPrincipal->FbSincronizando = false;
        return false;
    }
    return true;
}

// The customer module is made here, on the calling thread, for the worker to use. It is freed in
// ThGerarXMLUPTerminated.
bool TDMSincronizar::XMLUPAll() {
    if (emExecucao() || !tomarGuarda()) return false;
    FsMsgErro.clear();
    FsMsgAvisos.clear();
    try {
        clienteEnvio_ = std::make_unique<TDMCAD0014>();
    } catch (const std::exception&) {
        // The run reports it: it makes its own module and meets the same error.
        clienteEnvio_.reset();
    }
    tomarInstantaneo();
    TrGerarXMLUP = std::make_unique<ThGerarXMLUP>(this);
    connect(TrGerarXMLUP.get(), &QThread::finished, this, &TDMSincronizar::fimGerarXMLUP, Qt::QueuedConnection);
    TrGerarXMLUP->start();
    return true;
}

bool TDMSincronizar::DownImagensThread() {
    if (emExecucao() || !tomarGuarda()) return false;
    FsMsgErro.clear();
    FsMsgAvisos.clear();
    tomarInstantaneo();
    TrDOWNImagem = std::make_unique<ThDOWNImagem>(this);
    connect(TrDOWNImagem.get(), &QThread::finished, this, &TDMSincronizar::fimDownImagens, Qt::QueuedConnection);
    TrDOWNImagem->start();
    return true;
}

// ---- Threads ------------------------------------------------------------------

namespace {
// The body of a worker: nothing escapes the thread; its connection is closed.
template <class F>
void corpo(TDMSincronizar* dm, F f) {
    // Every exception is caught, so Desconectar runs whatever the outcome. An AbortSilencioso's
    // text is read as Latin-1, and other errors go through mensagemDe.
    try {
        f();
    } catch (const AbortSilencioso& e) {
        dm->FsMsgErro += QLatin1Char(' ') + QString::fromLatin1(e.what());
    } catch (const std::exception& e) {
        dm->FsMsgErro += QLatin1Char(' ') + mensagemDe(e);
    } catch (...) {
        dm->FsMsgErro += QStringLiteral(" Erro desconhecido");
    }
    Desconectar();
}
} // namespace

void ThAtualizarXMLDOWN::run() {
    corpo(dm_, [this] { dm_->AtualizarXMLDOWN(); });
}

void ThGerarXMLUP::run() {
    corpo(dm_, [this] { dm_->XMLUPPedido(); });
}

void ThDOWNImagem::run() {
    corpo(dm_, [this] { dm_->DOWNImagensWS(); });
}

void TDMSincronizar::AtualizarXMLDOWN() {
    // Before anything is fetched: a record whose file is gone is stale, and
    // half-written files and working tables of a run cut short are dropped.
    try {
        // If this cleanup fails, nothing is fetched or imported in this run.
        LimparRegistrosImportados(FsDiretorioDown);
        descartarTabelasTrabalho({QStringLiteral("CAD0028"), QStringLiteral("CAD0088")});
    } catch (const std::exception& e) {
        FsMsgErro += QLatin1Char(' ') + mensagemDe(e);
        return;
    }
    const QDir pasta(FsDiretorioDown);
    // These are leftovers of gravarArquivo or DesZiparArquivo cut short. A later run must never
    // read them.
    for (const QString& n : pasta.entryList({QStringLiteral("*.parcial")}, QDir::Files)) QFile::remove(pasta.filePath(n));
    if (!DownloadArquivosWS()) return;
    // The imports run in this fixed order after a successful fetch.
    XMLDOWNLogin();
    XMLDOWNConfig();
    XMLDOWNPrazo();
    XMLDOWNCidades();
    XMLDOWNProdutos();
    XMLDOWNClientes();
    XMLDOWNTabPreco();
    XMLDOWNStatusPedido();
    XMLDOWNHistoricoPedido();
    emit progressoPosicao(0);
    try {
        if (importarMensagens) importarMensagens(FsDiretorioDown);
    } catch (const std::exception& e) {
        FsMsgErro += QLatin1Char(' ') + mensagemDe(e);
    }
    // The status bar tells how fresh the data is from this moment.
    if (FsMsgErro.trimmed().isEmpty()) {
        try {
            RegistraRecebimento();
        } catch (...) {
            // Only the freshness text misses it; the run itself went well.
        }
    }
    // First use: the program ends so that its next start loads what came.
    FbPrimeiroUso = FsMsgErro.trimmed().isEmpty() && FiCodRepres == 0 && !FsCodDispositivo.isEmpty();
}

// ---- Fetching the server's files ----------------------------------------------------

bool nomeArquivoSeguro(const QString& nome) {
    // Any path separator, "..", drive colon or absolute form is refused, so a name can only land
    // directly in the folder. For example, "dados/X.XML" is refused, and so is "X..XML" because it
    // contains "..".
    return !nome.isEmpty() && !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) &&
           !nome.contains(QLatin1String("..")) && !QDir::isAbsolutePath(nome) && !nome.contains(QLatin1Char(':'));
}

namespace {

// Written under a temporary name and renamed when whole, so that a run cut
// short leaves no half file that a later run would take for complete.
void gravarArquivo(const QString& caminho, const QByteArray& conteudo) {
    // QFile::rename does not replace an existing file, so the old file is removed first. When that
    // removal fails, the partial file is dropped.
    QFile f(caminho + QStringLiteral(".parcial"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size() || !f.flush()) {
        const QString motivo = f.errorString();
        f.close();
        f.remove();
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") + motivo);
    }
    f.close();
    if (QFileInfo::exists(caminho) && !QFile::remove(caminho)) {
        f.remove();
        throw Erro(QStringLiteral("Não foi possível apagar o arquivo ") + caminho);
    }
    if (!f.rename(caminho)) {
        const QString motivo = f.errorString();
        f.remove();
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") + motivo);
    }
}

} // namespace

// The exact name is tried first, then the folder's first name that matches ignoring case; the
// result is empty when none matches. For example, "CAD0006.XML" finds "cad0006.xml" on a
// case-sensitive file system.
QString localizarArquivo(const QString& pasta, const QString& nome) {
    const QString exato = QDir(pasta).filePath(nome);
    if (QFileInfo(exato).isFile()) return exato;
    const QStringList nomes = QDir(pasta).entryList(QDir::Files);
    for (const QString& n : nomes)
        if (n.compare(nome, Qt::CaseInsensitive) == 0) return QDir(pasta).filePath(n);
    return QString();
}

// Examples: a 1 MB archive allows 200 MB. A 100 KB archive gives about 20 MB, which is raised to
// the 64 MB floor. A 20 MB archive gives 4000 MB, which is held to 2 GB.
qint64 TDMSincronizar::LimiteDescompactado(qint64 iTamanhoZip) {
    // XML packs about ten to twenty times; far more than that is no company's
    // file but a bomb.
    constexpr qint64 piso = 64LL << 20, teto = 2LL << 30;
    return std::min(teto, std::max(piso, iTamanhoZip * 200));
}

namespace {
// libzip's errors in the representative's words (its own texts are English).
QString textoErroZip(int codigo) {
    switch (codigo) {
    case ZIP_ER_NOZIP: return QStringLiteral("não é um arquivo zip");
    case ZIP_ER_INCONS: return QStringLiteral("arquivo inconsistente ou cortado");
    case ZIP_ER_EOF: return QStringLiteral("arquivo cortado antes do fim");
    case ZIP_ER_CRC: return QStringLiteral("conteúdo corrompido (CRC)");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("método de compressão não suportado");
    case ZIP_ER_ENCRNOTSUPP: return QStringLiteral("criptografia não suportada");
    case ZIP_ER_ZLIB: return QStringLiteral("dados compactados inválidos");
    case ZIP_ER_MEMORY: return QStringLiteral("memória insuficiente");
    case ZIP_ER_READ: return QStringLiteral("erro de leitura");
    case ZIP_ER_OPEN: return QStringLiteral("não foi possível abrir o arquivo");
    default: return QStringLiteral("erro %1 da biblioteca zip").arg(codigo);
    }
}

// Whether an entry is a symbolic link (Unix mode bits in the external attributes).
bool entradaEhLink(zip_t* z, zip_uint64_t i) {
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, i, 0, &sistema, &atributos) != 0) return false;
    constexpr zip_uint32_t kTipo = 0170000, kLink = 0120000;
    return sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & kTipo) == kLink;
}
} // namespace

// Returns false only when the archive file does not exist; every other failure throws. An empty
// sEntrada takes the first entry. Every other entry, a later one of the same name included, goes
// to `ignoradas`. Fechar discards the archive on every path out.
bool TDMSincronizar::DesZiparArquivo(const QString& sArquivoZip, const QString& sPastaDestino, const QString& sEntrada,
                                     QStringList* ignoradas) {
    if (!QFileInfo(sArquivoZip).isFile()) return false;
    const QString nomeZip = QFileInfo(sArquivoZip).fileName();
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(sArquivoZip).constData(), ZIP_RDONLY, &erro);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, erro);
        zip_error_fini(&e);
        throw Erro(QStringLiteral("Arquivo compactado inválido (") + nomeZip + QStringLiteral("): ") + textoErroZip(erro));
    }
    struct Fechar {
        zip_t* z;
        ~Fechar() { zip_discard(z); }
    } fechar{z};
    const zip_int64_t n = zip_get_num_entries(z, 0);
    // The number of entries is bounded before any name is walked.
    if (n > kMaximoEntradasZip)
        throw Erro(QStringLiteral("Arquivo compactado com entradas demais (%1)").arg(n));
    // Every name is checked before anything is written; only the entry the
    // run reads is unpacked.
    zip_int64_t escolhida = -1;
    QString sNomeEscolhida;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nome = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString sNome = nome ? QString::fromUtf8(nome) : QString();
        if (!nomeArquivoSeguro(sNome))
            throw Erro(QStringLiteral("Arquivo compactado com entrada recusada (") + sNome + QStringLiteral(")"));
        // A link would make the run read (or a later write follow) a file
        // outside the folder; only plain files are taken.
        if (entradaEhLink(z, static_cast<zip_uint64_t>(i)))
            throw Erro(QStringLiteral("Arquivo compactado com entrada recusada (") + sNome +
                       QStringLiteral(": link simbólico)"));
        if (escolhida < 0 && (sEntrada.isEmpty() || sNome.compare(sEntrada, Qt::CaseInsensitive) == 0)) {
            escolhida = i;
            sNomeEscolhida = sNome;
        } else if (ignoradas) {
            *ignoradas << sNome;
        }
    }
    if (escolhida < 0)
        throw Erro(QStringLiteral("Arquivo compactado sem o arquivo ") + sEntrada);
    // The limit is checked twice: against the size the archive declares, then against the bytes
    // actually read, since the declared size may be missing or untrue.
    const qint64 limite = LimiteDescompactado(QFileInfo(sArquivoZip).size());
    const QString excedeu = QStringLiteral("Arquivo compactado com conteúdo maior que o limite (") + sNomeEscolhida +
                            QStringLiteral(", mais de %1 MB)").arg(limite >> 20);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(escolhida), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > static_cast<zip_uint64_t>(limite))
        throw Erro(excedeu);
    zip_file_t* arq = zip_fopen_index(z, static_cast<zip_uint64_t>(escolhida), 0);
    if (!arq)
        throw Erro(QStringLiteral("Erro ao descompactar ") + sNomeEscolhida + QStringLiteral(": ") +
                   textoErroZip(zip_error_code_zip(zip_get_error(z))));
    // Written under a temporary name and renamed when whole: a half-written
    // file is never taken for a complete one.
    const QString destino = QDir(sPastaDestino).filePath(sNomeEscolhida);
    QFile f(destino + QStringLiteral(".parcial"));
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray buf(1 << 16, Qt::Uninitialized);
    QString falha = ok ? QString() : f.errorString();
    qint64 total = 0;
    while (ok) {
        const zip_int64_t lidos = zip_fread(arq, buf.data(), static_cast<zip_uint64_t>(buf.size()));
        if (lidos < 0) {
            falha = textoErroZip(zip_error_code_zip(zip_file_get_error(arq)));
            ok = false;
        } else if (lidos == 0) {
            break;
        } else if ((total += lidos) > limite) {
            falha = excedeu;
            ok = false;
        } else if (f.write(buf.constData(), lidos) != lidos) {
            falha = f.errorString();
            ok = false;
        }
    }
    zip_fclose(arq);
    ok = ok && f.flush();
    f.close();
    if (ok) {
        // The old file is removed first because rename does not replace it.
        if (QFileInfo::exists(destino)) QFile::remove(destino);
        ok = f.rename(destino);
        if (!ok) falha = f.errorString();
    }
    if (!ok) {
        f.remove();
        // The size message is thrown on its own, without the unpacking prefix.
        if (falha == excedeu) throw Erro(excedeu);
        throw Erro(QStringLiteral("Erro ao descompactar ") + sNomeEscolhida + QStringLiteral(": ") + falha);
    }
    return true;
}

// The listing's count sets the progress maximum, and the position advances for every entry,
// skipped ones included. Names outside ArquivosAceitos are passed over without a message. A file
// is marked processed on the server only when its XML is present in the folder; otherwise the
// server keeps offering it. A failure of the listing or of the writing ends the run with false and
// a message to the user.
bool TDMSincronizar::DownloadArquivosWS() {
    try {
        if (!DMVendasDispositivo) throw Erro(QStringLiteral("Módulo de arquivos do dispositivo indisponível."));
        const QString r = DMVendasDispositivo->ListarArquivos(cdsArquivosDispositivoWS, FsCodDispositivo, QStringLiteral("UP"),
                                                              QString(), QStringLiteral("N"));
        // An empty listing answers with its own text; anything else is a failure.
        if (!r.isEmpty() && !r.startsWith(QStringLiteral("Nenhum arquivo localizado"))) throw Erro(r);
        const int n = cdsArquivosDispositivoWS.quantidade();
        if (n == 0) FsMsgAvisos += QStringLiteral(" Não há atualizações disponíveis para download.");
        maximo_ = n;
        passo_ = 1;
        emit progressoMaximo(n);
        for (int i = 0; i < n; ++i) {
            emit progressoPosicao(i + 1);
            const QString nomeServidor = cdsArquivosDispositivoWS.texto(i, QStringLiteral("nomearquivo"));
            const QString nome = nomeServidor.trimmed().toUpper();
            if (!ArquivosAceitos().contains(nome)) continue;
            emit memo(QStringLiteral("Downloading.. ") + nomeServidor);
            QString caminho = QDir(FsDiretorioDown).filePath(nome);
            gravarArquivo(caminho, cdsArquivosDispositivoWS.bytes(i, QStringLiteral("arquivo")));
            if (nome.endsWith(QStringLiteral(".ZIP"))) {
                const QString xml = caminho.left(caminho.size() - 4) + QStringLiteral(".XML");
                // The old XML is removed first, so a stale copy is not imported if unpacking
                // fails.
                if (QFileInfo::exists(xml)) QFile::remove(xml);
                // A broken archive stays in the folder, unmarked, and the other
                // files go on.
                try {
                    QStringList ignoradas;
                    if (DesZiparArquivo(caminho, FsDiretorioDown, QFileInfo(xml).fileName(), &ignoradas))
                        QFile::remove(caminho);
                    if (!ignoradas.isEmpty())
                        FsMsgAvisos += QLatin1Char(' ') + nome + QStringLiteral(": %1 entrada(s) ignorada(s) (").arg(ignoradas.size()) +
                                       QStringList(ignoradas.mid(0, 5)).join(QStringLiteral(", ")) +
                                       (ignoradas.size() > 5 ? QStringLiteral(", ...)") : QStringLiteral(")"));
                } catch (const std::exception& e) {
                    FsMsgErro += QLatin1Char(' ') + nome + QStringLiteral(": ") + mensagemDe(e);
                    continue;
                }
                // The file is written under the entry's own name, whose case may differ, so it is
                // looked up ignoring case.
                caminho = localizarArquivo(FsDiretorioDown, QFileInfo(xml).fileName());
            }
            if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) continue;
            const QString resposta = DMVendasDispositivo->AtualizaArquivosDispositivo(
                cdsArquivosDispositivoWS.texto(i, QStringLiteral("dispositivo")), QString(), nomeServidor,
                cdsArquivosDispositivoWS.texto(i, QStringLiteral("subpasta")), QStringLiteral("S"));
            if (!resposta.isEmpty()) {
                const QString msg = QStringLiteral("Erro ao marcar processado o arquivo [") + nomeServidor +
                                    QStringLiteral("] do servidor, tente mais tarde. (") + resposta + QStringLiteral(")");
                FsMsgErro += QLatin1Char(' ') + msg;
                MensagemAtencao(msg);
                Abort();
            }
        }
        return true;
    } catch (const std::exception& e) {
        const QString msg = QStringLiteral("Não foi possível acessar os dispositivos, tente mais tarde. (") + mensagemDe(e) +
                            QStringLiteral(")");
        FsMsgErro += QLatin1Char(' ') + msg;
        MensagemAtencao(msg);
        return false;
    }
}

// ---- End handlers ------------------------------------------------------------------

std::pair<QString, bool> TDMSincronizar::fimDeExecucao(bool bComAvisos, const QString& sSucesso) {
    const QString erro = FsMsgErro.trimmed();
    const QString avisos = bComAvisos ? FsMsgAvisos.trimmed() : QString();
    if (!erro.isEmpty()) return {erro, true};
    return {avisos.isEmpty() ? sSucesso : avisos, false};
}

// Each step that can fail is caught, so the thread is always freed and the guard always released.
// The branch data is reloaded after the guard has been released.
std::pair<QString, bool> TDMSincronizar::ThAtualizarXMLDOWNTerminated() {
    std::pair<QString, bool> r;
    try {
        r = fimDeExecucao(true, QStringLiteral("Dados sincronizados com sucesso!"));
    } catch (...) {
    }
    if (TrAtualizarXMLDOWN) TrAtualizarXMLDOWN->wait();
    TrAtualizarXMLDOWN.reset();
    if (DMPrincipal) {
        DMPrincipal->FbSincronizando = false;
        // What the run brought (company settings, representative) takes effect now.
        try {
            DMPrincipal->CarregaDadosFilial();
        } catch (...) {
        }
    }
    return r;
}

std::pair<QString, bool> TDMSincronizar::ThGerarXMLUPTerminated() {
    std::pair<QString, bool> r;
    try {
        r = fimDeExecucao(true, QStringLiteral("XMLs gerados com sucesso!"));
    } catch (...) {
    }
    if (TrGerarXMLUP) TrGerarXMLUP->wait();
    TrGerarXMLUP.reset();
    // This also frees the customer module made by XMLUPAll.
    clienteEnvio_.reset();
    if (DMPrincipal) DMPrincipal->FbSincronizando = false;
    return r;
}

std::pair<QString, bool> TDMSincronizar::ThDownImagensTerminated() {
    std::pair<QString, bool> r;
    try {
        // Warnings are left out of the image run's closing message.
        r = fimDeExecucao(false, QStringLiteral("Imagens recebidas com sucesso."));
    } catch (...) {
    }
    if (TrDOWNImagem) TrDOWNImagem->wait();
    TrDOWNImagem.reset();
    if (DMPrincipal) DMPrincipal->FbSincronizando = false;
    return r;
}

} // namespace kivaro
