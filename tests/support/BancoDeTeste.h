#pragma once

#include "platform/dialogs/DialogsRoteirizados.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivaro::teste {

// A temporary program folder with a fresh installation database in data/NAVELIS,
// made the current database of every thread, and scripted dialogs.
class BancoDeTeste {
public:
    // `migrar`: apply the schema migrations after creating the database.
    explicit BancoDeTeste(bool migrar = true);
    ~BancoDeTeste();

    QString pasta() const { return dir_.path(); }
    QString caminho() const;
    DialogsDeTeste& dialogos() { return dialogos_; }

private:
    QTemporaryDir dir_;
    DialogsDeTeste dialogos_;
};

// GoogleTest fixture around BancoDeTeste.
class ComBanco : public ::testing::Test {
protected:
    BancoDeTeste banco{true};
};

} // namespace kivaro::teste
