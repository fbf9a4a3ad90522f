#pragma once

#include "platform/dataset/RecordSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace kivaro {

// Where the REST layer writes what it reads: server listings and JSON tables.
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

// A listing kept in an in-memory record set (never applied to the database),
// read by position, or bound to a grid through recordSet(). Field names
// ignore case; texts are kept whole, whatever their length.
class TabelaMemoria : public TabelaRegistros {
public:
    TabelaMemoria();
    // Text fields of those names.
    explicit TabelaMemoria(const QStringList& campos);
    explicit TabelaMemoria(const std::vector<FieldDef>& campos);
    TabelaMemoria(TabelaMemoria&&) noexcept;
    TabelaMemoria& operator=(TabelaMemoria&&) noexcept;
    ~TabelaMemoria() override;

    void redefinirCampos(const QStringList& campos) override;
    void descartarPendentes() override;
    void acrescentar(const Registro& valores) override;

    QStringList campos() const { return rs_->fieldNames(); }
    int quantidade() const { return rs_->recordCount(); }
    // Null for a row or field that does not exist.
    QVariant valor(int linha, const QString& campo) const;
    QString texto(int linha, const QString& campo) const { return valor(linha, campo).toString(); }
    QByteArray bytes(int linha, const QString& campo) const { return valor(linha, campo).toByteArray(); }

    RecordSet& recordSet() { return *rs_; }

private:
    void definir(const std::vector<FieldDef>& campos);
    std::unique_ptr<RecordSet> rs_;
};

// The listing of the device file exchange: dispositivo, subpasta, nomearquivo,
// processado, arquivo (the content's bytes).
TabelaMemoria tabelaArquivosDispositivo();
// The listing of the image catalogue: cnpj, nome, imagem (the picture's bytes).
TabelaMemoria tabelaImagens();

} // namespace kivaro
