// Import of the large sample company, file by file: rows per second of the
// import next to a raw baseline measured in the same run (the same rows, already
// in memory, written through the SQLite C API: one prepared INSERT per table,
// sqlite3_bind_*, one transaction), their ratio, a second baseline through Qt's
// binding, and the process's peak memory. A second writer on its own
// connection tries the write lock every 2 ms during the import (never
// waiting): the longest stretch in which it could not write is the longest
// time the import held the write lock, as a save of the user would meet it.
//
//   bench_importacao [--pasta DIR_WITH_THE_FILES] [--preset grande|demo] [--lote ROWS] [--ms-lote MS]
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "platform/os/PastaPrograma.h"
#include "sync/ComandosImportacao.h"
#include "sync/LeitorXML.h"
#include "sync/UDMSincronizar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QSqlDriver>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <thread>
#include <vector>

using namespace kivaro;

namespace {

long picoMemoriaKB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

long long contar(const QStringList& tabelas) {
    long long n = 0;
    for (const QString& t : tabelas) n += valorUnico(QStringLiteral("SELECT COUNT(*) FROM ") + t).toLongLong();
    return n;
}

// The second baseline, through Qt's binding: the rows the import left, written
// again into the attached database "b" with one prepared INSERT per table, in
// one transaction (reading included).
double baseline(const QStringList& tabelas) {
    for (const QString& t : tabelas) executarSQL(QStringLiteral("DELETE FROM b.") + t);
    QElapsedTimer rel;
    rel.start();
    executarSQL(QStringLiteral("BEGIN"));
    for (const QString& t : tabelas) {
        QSqlQuery ler(conexao());
        ler.setForwardOnly(true);
        ler.exec(QStringLiteral("SELECT * FROM main.") + t);
        const int n = ler.record().count();
        QStringList marcas;
        for (int i = 0; i < n; ++i) marcas << QStringLiteral("?");
        QSqlQuery ins(conexao());
        ins.prepare(QStringLiteral("INSERT INTO b.") + t + QStringLiteral(" VALUES (") + marcas.join(',') + QStringLiteral(")"));
        while (ler.next()) {
            for (int i = 0; i < n; ++i) ins.bindValue(i, ler.value(i));
            if (!ins.exec()) std::fprintf(stderr, "baseline %s: falhou\n", qPrintable(t));
        }
    }
    executarSQL(QStringLiteral("COMMIT"));
    return rel.nsecsElapsed() / 1e9;
}

sqlite3* handleSqlite() {
    const QVariant v = conexao().driver()->handle();
    return *static_cast<sqlite3* const*>(v.data());
}

// One stored value, read beforehand so that only the writing is timed.
struct Valor {
    int tipo = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string bytes;
};

// The C-API baseline: the rows the import left, read into memory, then written
// again into the attached database "b" with one prepared INSERT per table,
// bound with sqlite3_bind_*, in one transaction. Only the writing is timed.
double baselineCApi(const QStringList& tabelas) {
    sqlite3* db = handleSqlite();
    std::vector<std::pair<QString, std::vector<std::vector<Valor>>>> dados;
    for (const QString& t : tabelas) {
        executarSQL(QStringLiteral("DELETE FROM b.") + t);
        sqlite3_stmt* ler = nullptr;
        sqlite3_prepare_v2(db, (QStringLiteral("SELECT * FROM main.") + t).toUtf8().constData(), -1, &ler, nullptr);
        std::vector<std::vector<Valor>> linhas;
        const int n = sqlite3_column_count(ler);
        while (sqlite3_step(ler) == SQLITE_ROW) {
            std::vector<Valor> l(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) {
                Valor& v = l[static_cast<size_t>(c)];
                v.tipo = sqlite3_column_type(ler, c);
                if (v.tipo == SQLITE_INTEGER) v.i = sqlite3_column_int64(ler, c);
                else if (v.tipo == SQLITE_FLOAT) v.d = sqlite3_column_double(ler, c);
                else if (v.tipo != SQLITE_NULL)
                    v.bytes.assign(reinterpret_cast<const char*>(sqlite3_column_blob(ler, c)),
                                   static_cast<size_t>(sqlite3_column_bytes(ler, c)));
            }
            linhas.push_back(std::move(l));
        }
        sqlite3_finalize(ler);
        dados.emplace_back(t, std::move(linhas));
    }
    QElapsedTimer rel;
    rel.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& [t, linhas] : dados) {
        if (linhas.empty()) continue;
        const size_t n = linhas.front().size();
        QStringList marcas;
        for (size_t i = 0; i < n; ++i) marcas << QStringLiteral("?");
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, (QStringLiteral("INSERT INTO b.") + t + QStringLiteral(" VALUES (") + marcas.join(',') +
                                QStringLiteral(")")).toUtf8().constData(),
                           -1, &ins, nullptr);
        for (const auto& l : linhas) {
            for (size_t c = 0; c < n; ++c) {
                const Valor& v = l[c];
                const int p = static_cast<int>(c) + 1;
                switch (v.tipo) {
                case SQLITE_INTEGER: sqlite3_bind_int64(ins, p, v.i); break;
                case SQLITE_FLOAT: sqlite3_bind_double(ins, p, v.d); break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(ins, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob(ins, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
                    break;
                default: sqlite3_bind_null(ins, p); break;
                }
            }
            if (sqlite3_step(ins) != SQLITE_DONE) std::fprintf(stderr, "baseline C %s: falhou\n", qPrintable(t));
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return rel.nsecsElapsed() / 1e9;
}

// The reading side of one file alone, as the import reads it (the file
// counted, then checked, decoded and built into records on the reading
// thread, a record's list of items one item at a time, each record given
// back), with no database: what the import would take if writing cost nothing.
double soLeitura(const QString& caminho) {
    QElapsedTimer rel;
    rel.start();
    ContarFilhosRaiz(caminho);
    LeitorXML leitor(caminho, LeituraParalela{});
    while (leitor.proximoFilho()) {
        while (leitor.proximoFilho()) {
            if (leitor.nome() == u"itens") {
                while (leitor.proximoFilho()) leitor.devolver(leitor.lerElemento());
            } else {
                leitor.devolver(leitor.lerElemento());
            }
        }
    }
    leitor.terminar();
    return rel.nsecsElapsed() / 1e9;
}

// Another writer: takes and releases the write lock every 2 ms without
// waiting, and keeps the longest stretch in which the lock was held by
// someone else.
class SondaEscrita {
public:
    explicit SondaEscrita(const QString& banco) {
        sqlite3_open_v2(banco.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db_, 0);
        thread_ = std::thread([this] { rodar(); });
    }
    ~SondaEscrita() { parar(); }
    void parar() {
        if (!thread_.joinable()) return;
        parar_ = true;
        thread_.join();
        sqlite3_close_v2(db_);
    }
    // The longest stretch (seconds), the stretches longer than 100 ms and the
    // time blocked in all.
    double maior() const { return maior_; }
    int longas() const { return longas_; }
    double total() const { return total_; }
    // Starts a new file's figures; the longest of the previous one.
    double reiniciarArquivo() { return maiorArquivo_.exchange(0); }

private:
    void rodar() {
        using relogio = std::chrono::steady_clock;
        bool bloqueado = false;
        relogio::time_point inicio;
        auto fimBloqueio = [&] {
            if (!bloqueado) return;
            const double s = std::chrono::duration<double>(relogio::now() - inicio).count();
            bloqueado = false;
            total_ += s;
            if (s > maior_) maior_ = s;
            if (s > 0.1) ++longas_;
            double m = maiorArquivo_.load();
            while (s > m && !maiorArquivo_.compare_exchange_weak(m, s)) {
            }
        };
        while (!parar_) {
            const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
                fimBloqueio();
            } else if (!bloqueado) {
                bloqueado = true;
                inicio = relogio::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        fimBloqueio();
    }
    sqlite3* db_ = nullptr;
    std::thread thread_;
    std::atomic<bool> parar_{false};
    std::atomic<double> maiorArquivo_{0};
    double maior_ = 0, total_ = 0;
    int longas_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString pastaArquivos, preset = QStringLiteral("grande");
    int lote = 0;  // rows per transaction of the large files (0: the import's own)
    int msLote = -1;  // least time per transaction of the large files (-1: the import's own)
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--pasta") == 0) pastaArquivos = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--preset") == 0) preset = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--lote") == 0) lote = std::atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--ms-lote") == 0) msLote = std::atoi(argv[++i]);
    }
    QTemporaryDir tmp;
    if (pastaArquivos.isEmpty()) {
        pastaArquivos = tmp.filePath(QStringLiteral("empresa"));
        QElapsedTimer g;
        g.start();
        QProcess gerador;
        gerador.start(QStringLiteral(KIVARO_DATA_GENERATOR), {"--preset", preset, "--saida", pastaArquivos});
        gerador.waitForFinished(-1);
        if (gerador.exitCode() != 0) {
            std::fprintf(stderr, "o gerador falhou\n");
            return 1;
        }
        std::printf("empresa '%s' gerada em %.1f s\n", qPrintable(preset), g.elapsed() / 1000.0);
    }
    definirPastaPrograma(tmp.path());
    const QString bancoBase = tmp.filePath(QStringLiteral("base/NAVELIS"));
    criarBancoInstalacao(bancoBase);
    definirCaminhoBanco(bancoBase);
    AtualizaBanco();
    const QString banco = tmp.filePath(QStringLiteral("data/NAVELIS"));
    criarBancoInstalacao(banco);
    definirCaminhoBanco(banco);
    AtualizaBanco();
    const QString down = tmp.filePath(QStringLiteral("down/"));
    QDir().mkpath(down);

    TDMSincronizar dm;
    dm.FsDiretorioDown = down;
    if (lote > 0) dm.FiLinhasPorTransacao = lote;
    if (msLote >= 0) dm.FiMsPorTransacao = msLote;
    struct Arquivo {
        const char* nome;
        bool (TDMSincronizar::*importar)();
        QStringList tabelas;
    };
    const Arquivo arquivos[] = {
        {"SIS0001.XML", &TDMSincronizar::XMLDOWNLogin, {"SIS0001"}},
        {"SIS0054.XML", &TDMSincronizar::XMLDOWNConfig, {}},
        {"CAD0038.XML", &TDMSincronizar::XMLDOWNPrazo, {"CAD0038", "CAD0039"}},
        {"CAD0006.XML", &TDMSincronizar::XMLDOWNCidades, {"CAD0005", "CAD0006"}},
        {"CAD0030.XML", &TDMSincronizar::XMLDOWNProdutos,
         {"CAD0002", "CAD0029", "CAD0030", "CAD0003", "CAD0031", "CAD0004", "CAD0007", "CAD0049"}},
        {"CAD0011.XML", &TDMSincronizar::XMLDOWNClientes, {"CAD0011", "CAD0012", "CAD0013", "FIN0001"}},
        {"CAD0028.XML", &TDMSincronizar::XMLDOWNTabPreco, {"CAD0028", "CAD0088"}},
        {"CAD0124.XML", &TDMSincronizar::XMLDOWNStatusPedido, {"CAD0124"}},
        {"CAD0125.XML", &TDMSincronizar::XMLDOWNHistoricoPedido, {"CAD0125"}},
    };
    qint64 maior = 0;
    struct Resultado {
        QString nome;
        qint64 bytes;
        long long linhas;
        double segImport;
        QStringList tabelas;
        double travaMax;
        double segLeitura;
    };
    std::vector<Resultado> resultados;
    QElapsedTimer total;
    total.start();
    double somaImport = 0;
    SondaEscrita sonda(banco);
    for (const Arquivo& a : arquivos) {
        const QString origem = QDir(pastaArquivos).filePath(QString::fromLatin1(a.nome));
        const QString destino = QDir(down).filePath(QString::fromLatin1(a.nome));
        QFile::remove(destino);
        QFile::copy(origem, destino);
        const qint64 bytes = QFileInfo(destino).size();
        maior = std::max(maior, bytes);
        const double leitura = soLeitura(destino);
        const long long antes = contar(a.tabelas);
        QElapsedTimer t;
        t.start();
        sonda.reiniciarArquivo();
        const bool ok = (dm.*a.importar)();
        const double seg = t.nsecsElapsed() / 1e9;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the probe sees the lock released
        const double trava = sonda.reiniciarArquivo();
        somaImport += seg;
        if (!ok) std::fprintf(stderr, "%s falhou: %s\n", a.nome, qPrintable(dm.FsMsgErro));
        resultados.push_back({QString::fromLatin1(a.nome), bytes, contar(a.tabelas) - antes, seg, a.tabelas, trava, leitura});
    }
    const double segTotal = total.nsecsElapsed() / 1e9;
    sonda.parar();
    const long picoImport = picoMemoriaKB();

    executarSQL(QStringLiteral("ATTACH DATABASE ? AS b"), {bancoBase});
    // The baselines write with the page cache the import writes with, so that
    // the ratios compare like with like.
    executarSQL(QStringLiteral("PRAGMA b.cache_size = %1").arg(ComandosImportacao::kCacheImportacaoKB));
    std::printf("\n%-12s %8s %9s %9s %11s %9s %11s %7s %9s %7s\n", "arquivo", "MB", "linhas", "import s",
                "import l/s", "C-API s", "C-API l/s", "razão", "Qt s", "razão");
    double somaBase = 0, somaQt = 0;
    std::vector<double> bases;
    long long somaLinhas = 0;
    for (const Resultado& r : resultados) {
        const double base = r.tabelas.isEmpty() ? 0 : baselineCApi(r.tabelas);
        bases.push_back(base);
        const double qt = r.tabelas.isEmpty() ? 0 : baseline(r.tabelas);
        somaBase += base;
        somaQt += qt;
        somaLinhas += r.linhas;
        const double li = r.segImport > 0 ? r.linhas / r.segImport : 0;
        const double lb = base > 0 ? r.linhas / base : 0;
        const double lq = qt > 0 ? r.linhas / qt : 0;
        std::printf("%-12s %8.1f %9lld %9.3f %11.0f %9.3f %11.0f %7.2f %9.3f %7.2f\n", qPrintable(r.nome),
                    r.bytes / 1048576.0, r.linhas, r.segImport, li, base, lb, lb > 0 ? li / lb : 0.0, qt,
                    lq > 0 ? li / lq : 0.0);
    }
    std::printf("%-12s %8s %9lld %9.3f %11.0f %9.3f %11.0f %7.2f %9.3f %7.2f\n", "total", "", somaLinhas, somaImport,
                somaLinhas / somaImport, somaBase, somaLinhas / somaBase, (somaLinhas / somaImport) / (somaLinhas / somaBase),
                somaQt, (somaLinhas / somaImport) / (somaLinhas / somaQt));
    std::printf("(razão = linhas/s da importação ÷ linhas/s da base: a primeira contra a C-API, a segunda contra o Qt)\n");
    // The reading side alone, as the import reads: the import cannot take
    // less than this, and the rest of its time is its writing.
    std::printf("\n%-12s %9s %9s %9s %7s\n", "arquivo", "import s", "leitura s", "C-API s", "leit/imp");
    double somaLeitura = 0, somaImportGrandes = 0;
    for (size_t i = 0; i < resultados.size(); ++i) {
        const Resultado& r = resultados[i];
        if (r.linhas < 1000) continue;
        somaLeitura += r.segLeitura;
        somaImportGrandes += r.segImport;
        std::printf("%-12s %9.3f %9.3f %9.3f %7.2f\n", qPrintable(r.nome), r.segImport, r.segLeitura, bases[i],
                    r.segImport > 0 ? r.segLeitura / r.segImport : 0.0);
    }
    std::printf("%-12s %9.3f %9.3f %9s %7.2f\n", "total", somaImportGrandes, somaLeitura, "",
                somaImportGrandes > 0 ? somaLeitura / somaImportGrandes : 0.0);
    std::printf("(leitura = o arquivo contado, verificado e montado em registros na thread de leitura, sem banco; "
                "arquivos de 1000 linhas ou mais)\n");
    std::printf("\nexecução inteira (as nove importações): %.2f s\n", segTotal);
    std::printf("trava de escrita, maior tempo retida por arquivo (s):");
    for (const Resultado& r : resultados) std::printf(" %s %.3f", qPrintable(r.nome.left(7)), r.travaMax);
    std::printf("\ntrava de escrita: maior tempo retida %.3f s; esperas acima de 100 ms: %d; tempo bloqueado ao todo "
                "%.2f s (%.0f%% da execução)\n",
                sonda.maior(), sonda.longas(), sonda.total(), 100.0 * sonda.total() / segTotal);
    std::printf("pico de memória do processo durante a importação: %.1f MB; maior arquivo: %.1f MB (pico/maior = %.2f)\n",
                picoImport / 1024.0, maior / 1048576.0, (picoImport * 1024.0) / static_cast<double>(maior));
    executarSQL(QStringLiteral("DETACH DATABASE b"));
    Desconectar();
    return 0;
}
