#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace kivaro {

// Where the REST layer writes what it reads: server listings and JSON tables.
// TabelaMemoria, a plain in-memory table, is the only implementation; there is
// no record-set adapter.
class TabelaRegistros {
public:
    using Registro = std::vector<std::pair<QString, QVariant>>;
    virtual ~TabelaRegistros() = default;
    // Redefines the fields (all text) and leaves the table empty and open.
    virtual void redefinirCampos(const QStringList& campos) = 0;
    // Discards what earlier appends left pending (a listing starts afresh).
    virtual void descartarPendentes() = 0;
    // Appends and posts one record; values are QString for text fields and
    // QByteArray for contents; fields not named stay null.
    virtual void acrescentar(const Registro& valores) = 0;
};

class TabelaMemoria : public TabelaRegistros {
public:
    TabelaMemoria() = default;
    explicit TabelaMemoria(QStringList campos) : campos_(std::move(campos)) {}

    void redefinirCampos(const QStringList& campos) override;
    // Nothing of an in-memory table is ever applied: every row is pending.
    void descartarPendentes() override { linhas_.clear(); }
    void acrescentar(const Registro& valores) override;

    const QStringList& campos() const { return campos_; }
    int quantidade() const { return static_cast<int>(linhas_.size()); }
    QVariant valor(int linha, const QString& campo) const;
    QString texto(int linha, const QString& campo) const { return valor(linha, campo).toString(); }
    QByteArray bytes(int linha, const QString& campo) const { return valor(linha, campo).toByteArray(); }

private:
    QStringList campos_;
    std::vector<QVariantList> linhas_;
};

// The listing of the device file exchange: dispositivo, subpasta, nomearquivo,
// processado, arquivo (the content's bytes).
TabelaMemoria tabelaArquivosDispositivo();
// The listing of the image catalogue: cnpj, nome, imagem (the picture's bytes).
TabelaMemoria tabelaImagens();

} // namespace kivaro
