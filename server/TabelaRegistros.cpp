#include "server/TabelaRegistros.h"

namespace kivaro {

namespace {
qsizetype posicao(const QStringList& campos, const QString& nome) {
    for (qsizetype i = 0; i < campos.size(); ++i)
        if (campos[i].compare(nome, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
} // namespace

void TabelaMemoria::redefinirCampos(const QStringList& campos) {
    campos_ = campos;
    linhas_.clear();
}

void TabelaMemoria::acrescentar(const Registro& valores) {
    QVariantList linha(campos_.size());
    for (const auto& [nome, v] : valores) {
        const qsizetype i = posicao(campos_, nome);
        if (i >= 0) linha[i] = v;
    }
    linhas_.push_back(std::move(linha));
}

QVariant TabelaMemoria::valor(int linha, const QString& campo) const {
    const qsizetype i = posicao(campos_, campo);
    if (linha < 0 || linha >= quantidade() || i < 0) return {};
    return linhas_[static_cast<size_t>(linha)][i];
}

TabelaMemoria tabelaArquivosDispositivo() {
    return TabelaMemoria({QStringLiteral("dispositivo"), QStringLiteral("subpasta"), QStringLiteral("nomearquivo"),
                          QStringLiteral("processado"), QStringLiteral("arquivo")});
}

TabelaMemoria tabelaImagens() {
    return TabelaMemoria({QStringLiteral("cnpj"), QStringLiteral("nome"), QStringLiteral("imagem")});
}

} // namespace kivaro
