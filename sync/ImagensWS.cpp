// The picture run: the company's image catalogue replaces the local pictures.
#include "sync/UDMSincronizar.h"

#include "platform/dialogs/Dialogs.h"
#include "server/CatalogoImagensDM.h"
#include "server/api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kivaro {

namespace {

const QString msgSemImagens =
    QStringLiteral("Imagens não localizadas no servidor. Verifique se o caminho na configuração está correto.");

// Files whose name holds one of these survive the clearing of the folder: the
// picture shown for products without one and archives the representative keeps.
bool preservada(const QString& nome) {
    return nome.contains(QLatin1String("SEMFOTO"), Qt::CaseInsensitive) ||
           nome.contains(QLatin1String(".zip"), Qt::CaseInsensitive) ||
           nome.contains(QLatin1String(".rar"), Qt::CaseInsensitive);
}

} // namespace

bool TDMSincronizar::DeletarImagensLocal(const QString& sPasta) {
    bool ok = true;
    const QDir pasta(sPasta);
    const QStringList nomes = pasta.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nome : nomes) {
        if (preservada(nome)) continue;
        if (!QFile::remove(pasta.filePath(nome))) {
            MensagemAtencao(QStringLiteral("Erro ao deletar a imagem [") + nome + QStringLiteral("]"));
            ok = false;
        }
    }
    return ok;
}

bool TDMSincronizar::GravarImagensLocal(const TabelaMemoria& cds, const QString& sPasta) {
    // The staging folder sits beside the picture folder, on the same disk, so
    // that the pictures move in by renaming. A staging folder left by a run
    // that was killed is started afresh.
    const QString sPastaRecebendo = QDir::cleanPath(sPasta) + QStringLiteral(".recebendo");
    QDir(sPastaRecebendo).removeRecursively();
    if (!QDir().mkpath(sPastaRecebendo) || !QDir().mkpath(sPasta)) {
        FsMsgErro += QStringLiteral(" Não foi possível criar a pasta das imagens ") + sPastaRecebendo + QLatin1Char('.');
        return false;
    }
    struct Limpa {
        QString p;
        ~Limpa() { QDir(p).removeRecursively(); }
    } limpa{sPastaRecebendo};

    bool resultado = true;
    bool falhaGravacao = false;
    QStringList recusadas;
    QStringList recebidas;
    const int n = cds.quantidade();
    emit progressoMaximo(n);
    for (int i = 0; i < n; ++i) {
        emit progressoPosicao(i + 1);
        const QString nome = cds.texto(i, QStringLiteral("nome"));
        const QByteArray bytes = cds.bytes(i, QStringLiteral("imagem"));
        if (!nomeArquivoSeguro(nome)) {
            recusadas << nome + QStringLiteral(" (nome inválido)");
            resultado = false;
            continue;
        }
        if (!ehImagem(bytes)) {
            recusadas << nome + QStringLiteral(" (não é uma imagem)");
            resultado = false;
            continue;
        }
        // A name repeated in the listing is written again: the later copy stays.
        QSaveFile f(QDir(sPastaRecebendo).filePath(nome));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
            recusadas << nome + QStringLiteral(" (") + f.errorString() + QLatin1Char(')');
            resultado = false;
            falhaGravacao = true;
            continue;
        }
        if (!recebidas.contains(nome)) recebidas << nome;
    }
    emit progressoPosicao(0);
    if (!recusadas.isEmpty())
        FsMsgErro += QStringLiteral(" Imagens recusadas: ") + recusadas.join(QStringLiteral(", ")) + QLatin1Char('.');
    // Only a whole catalogue replaces the pictures the representative has.
    if (falhaGravacao || recebidas.isEmpty()) {
        if (recebidas.isEmpty() && recusadas.isEmpty()) FsMsgErro += QLatin1Char(' ') + msgSemImagens;
        FsMsgErro += QStringLiteral(" As imagens do computador foram mantidas.");
        return false;
    }

    if (!DeletarImagensLocal(sPasta)) resultado = false;
    const QDir destino(sPasta);
    for (const QString& nome : recebidas) {
        const QString alvo = destino.filePath(nome);
        if (QFileInfo::exists(alvo)) QFile::remove(alvo);
        if (!QFile::rename(QDir(sPastaRecebendo).filePath(nome), alvo)) {
            FsMsgErro += QStringLiteral(" Não foi possível gravar a imagem ") + nome + QLatin1Char('.');
            resultado = false;
        }
    }
    return resultado;
}

bool TDMSincronizar::DOWNImagensWS() {
    TDMCatalogoImagens catalogo;
    catalogo.FbAmbienteProducao = FbAmbienteProducao;
    emit memo(QStringLiteral("Buscando imagens.. Aguarde!"));
    cdsImagens.descartarPendentes();
    const QString r = catalogo.Listar(cdsImagens, FsCaminhoImagensWS, QString());
    // A failed listing (server down, slow, garbled answer) says why; the local
    // pictures stay as they are.
    if (!r.isEmpty()) {
        FsMsgErro += QLatin1Char(' ') + r;
        return false;
    }
    if (cdsImagens.quantidade() == 0) {
        FsMsgErro += QLatin1Char(' ') + msgSemImagens;
        MensagemAtencao(msgSemImagens);
        return false;
    }
    const bool ok = GravarImagensLocal(cdsImagens, FsCaminhoImagemLocal);
    cdsImagens.descartarPendentes();
    return ok;
}

} // namespace kivaro
