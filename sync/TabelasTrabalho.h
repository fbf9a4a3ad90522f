#pragma once

#include <QString>
#include <QStringList>

namespace kivaro {

// Working tables: a file that rewrites a large table (a price file of a
// million prices) writes into a copy of it built beside it, in transactions
// of a few thousand rows, so that no other writer waits long for the write
// lock; the copy takes the table's place in the file's last transaction, in
// one short step. Readers see the table as it was until then, and a failure or
// a crash leaves only the copy behind, which is discarded.

// The working copy's name.
QString nomeTabelaTrabalho(const QString& sTabela);

// Creates the working copy of `sTabela` (its columns, constraints and
// indexes) holding the table's rows, copied `iLinhasPorTransacao` at a time.
// A copy left behind by an earlier run is discarded first. Throws ErroBanco.
void criarTabelaTrabalho(const QString& sTabela, int iLinhasPorTransacao);

// Inside the caller's transaction: the table is dropped and its working copy
// takes its name (with its indexes). Throws ErroBanco.
void trocarPelaTabelaTrabalho(const QString& sTabela);

// Drops the working copies of these tables, if any (each in its own short
// transaction). Throws ErroBanco.
void descartarTabelasTrabalho(const QStringList& tabelas);

} // namespace kivaro
