#pragma once

#include "platform/dataset/Provider.h"

#include <memory>

namespace kivaro {

// The record sets' provider over the calling thread's connection: reads a
// statement with named parameters and writes change logs (insert of the
// written columns, update and delete by key) in one transaction, each master
// row with its details under its own savepoint.
class ProvedorSQL : public Provider {
public:
    ProviderRows open(const QString& sql, const Parametros& params) override;
    ProviderRows openFor(const QString& sql, const Parametros& params, int fields) override;
    ApplyResult apply(const std::vector<RowChange>& changes, int maxErrors) override;

    // The shared instance (it keeps no state).
    static std::shared_ptr<ProvedorSQL> padrao();
};

} // namespace kivaro
