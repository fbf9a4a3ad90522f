// The send run: every finished, unsent order goes to the company as one file.
#include "sync/UDMSincronizar.h"

#include "common/UFuncoesSQL.h"
#include "db/UBD.h"
#include "orders/FAT0001DM.h"
#include "registers/CAD0014DM.h"
#include "server/VendasDispositivoDM.h"
#include "sync/PedidoXML.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace kivaro {

namespace {

const QString sqlPedidosEnviar = QStringLiteral(
    " SELECT A.CODIGO, A.NUMTALAO, A.CODPESSOA     FROM FAT0001 A                               WHERE "
    "A.ENVIADOEMPRESA = 'N'                 AND A.RASCUNHO = 'N'                       AND EXISTS (SELECT 1          "
    "                           FROM FAT0002 B                               WHERE B.CODPEDIDO = A.CODIGO) ");

struct PedidoEnviar {
    qlonglong codigo;
    QString numTalao;
    qlonglong codPessoa;
};

// The file only lives until the server has it: a file cut short by a crash is
// written again by the next run, so no flush to the disk is waited for.
void gravarArquivoPedido(const QString& sCaminho, const QByteArray& bytes) {
    QFile f(sCaminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        const QString erro = f.errorString();
        f.close();
        QFile::remove(sCaminho);
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo ") + sCaminho + QStringLiteral(": ") + erro);
    }
}

} // namespace

bool TDMSincronizar::XMLUPPedido() {
    std::vector<PedidoEnviar> pedidos;
    try {
        QSqlQuery q = executarSQL(sqlPedidosEnviar);
        while (q.next()) pedidos.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
    } catch (const std::exception& e) {
        FsMsgErro += QLatin1Char(' ') + mensagemDe(e);
        return false;
    }
    if (pedidos.empty()) {
        FsMsgAvisos = QStringLiteral("Não há pedidos para enviar para a empresa.");
        return false;
    }

    emit progressoMaximo(static_cast<int>(pedidos.size()));
    struct ZeraProgresso {
        TDMSincronizar* dm;
        ~ZeraProgresso() { emit dm->progressoPosicao(0); }
    } zera{this};

    std::unique_ptr<TDMFAT0001> pedido;
    std::unique_ptr<TDMCAD0014> clienteProprio;
    TDMCAD0014* cliente = clienteEnvio_.get();
    try {
        if (!DMVendasDispositivo) throw Erro(QStringLiteral("Módulo de arquivos do dispositivo indisponível."));
        QDir().mkpath(FsDiretorioUP);
        pedido = std::make_unique<TDMFAT0001>();
        if (!cliente) {
            clienteProprio = std::make_unique<TDMCAD0014>();
            cliente = clienteProprio.get();
        }
    } catch (const std::exception& e) {
        FsMsgErro += QLatin1Char(' ') + mensagemDe(e);
        return false;
    }
    const ParametrosXMLPedido parametros{FbUsaCor, FbUsaTam, fbNumTalaoPed};

    for (size_t i = 0; i < pedidos.size(); ++i) {
        const PedidoEnviar& p = pedidos[i];
        const QString sCodigo = QString::number(p.codigo);
        emit progressoPosicao(static_cast<int>(i + 1));
        emit memo(QStringLiteral("Montando XML do pedido ") + sCodigo);
        // The file name is the order's identity on the server: a re-sent order
        // replaces its earlier file there.
        const QString sNome = QStringLiteral("P") + sCodigo + QLatin1Char('_') + FsCodDispositivo + QStringLiteral(".XML");
        const QString sCaminho = QDir(FsDiretorioUP).filePath(sNome);
        try {
            if (QFileInfo::exists(sCaminho) && !QFile::remove(sCaminho))
                throw Erro(QStringLiteral("Não foi possível apagar o arquivo ") + sCaminho);

            RecordSet& m = pedido->cdsTABM1;
            m.close();
            m.setParam(QStringLiteral("PARCODIGO"), p.codigo);
            m.open();
            if (m.isEmpty()) throw Erro(QStringLiteral("Pedido ") + sCodigo + QStringLiteral(" não encontrado."));
            ClienteXML dadosCliente;
            if (!CarregarClienteXML(*cliente, p.codPessoa, dadosCliente))
                throw Erro(QStringLiteral("Pedido ") + sCodigo + QStringLiteral(": cliente ") + QString::number(p.codPessoa) +
                           QStringLiteral(" não cadastrado neste computador."));
            const QByteArray bytes = ConteudoArquivoXML(LinhasXMLPedido(*pedido, dadosCliente, parametros));
            m.close();
            cliente->cdsTABM1.close();
            gravarArquivoPedido(sCaminho, bytes);

            // No write lock is held while the file travels.
            const QString resposta = DMVendasDispositivo->UploadArquivosDispositivo(
                FsCodDispositivo, sCaminho, sNome, QStringLiteral("DOWN"), QStringLiteral("N"));
            if (!resposta.isEmpty()) {
                emit memo(QStringLiteral("Erro ao fazer upload do pedido ") + sCodigo);
                FsMsgErro = QStringLiteral("Erro ao enviar o pedido: ") + sCodigo;
                throw Erro(resposta);
            }
            emit memo(QStringLiteral("XML do pedido ") + sCodigo + QStringLiteral(" enviado para a empresa."));
            QFile::remove(sCaminho);
            // Committed at once, with the log row of its file: an order the
            // server has accepted stays marked whatever happens to the rest of
            // the run; a refused one leaves neither.
            Transacao t;
            GravaLog(QStringLiteral("UPSINC"), sCodigo + QStringLiteral(", ") + p.numTalao, QStringLiteral("I"),
                     QStringLiteral("Gerou arquivo: ") + sCaminho, QStringLiteral("UPSINCRONIZAR"));
            UpdateTabela(QStringLiteral("FAT0001"), {QStringLiteral("ENVIADOEMPRESA")}, {QStringLiteral("S")},
                         {QStringLiteral("CODIGO")}, {p.codigo}, {});
            t.commit();
        } catch (const std::exception& e) {
            FsMsgErro += QStringLiteral(" Erro ao gerar: ") + mensagemDe(e);
            return false;
        }
    }
    return true;
}

} // namespace kivaro
